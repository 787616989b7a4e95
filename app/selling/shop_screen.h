#pragma once

#include "ui/common/list_page.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class Busy;
class ElidedLabel;
class FitLabel;
class FloatingButton;
class LoadView;
class OrderList;
class ChoiceChips;
class SegmentedBar;
class ShopSettings;

// The business's online shop: its link and figures over three segments, the
// orders by state ("paid" at first), the products and the settings. With no
// pay address chosen yet it shows only the way to choose one. A load that a
// newer one overtook is dropped. The page is a view of the shop's writes
// (order actions, product saves and deletes, settings saves): each one that
// ends loads it again, and is held until that load has answered. An order's
// actions, a product's row, and the settings' save are held with their note
// while a write of theirs is, also on the page opened again.
class ShopScreen : public QWidget {
    Q_OBJECT

public:
    enum Segment { orders, products, settings };

    explicit ShopScreen(QWidget *parent = nullptr);
    ~ShopScreen() override;

    QString filter() const { return _filter; }
    int segment() const { return _segment; }
    // The reply shown, none before the first load ended well.
    const std::optional<QJsonObject> &reply() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether the load answered (also when a newer one overtook it or the page went).
    QCoro::Task<bool> _load();
    QCoro::Task<> _order(QJsonObject order, QString action);
    QCoro::Task<> _product(QJsonObject product);
    QCoro::Task<> _deleteProduct(QJsonObject product);
    // The hold of the controls that send the writes `follow` names (an
    // order's actions, a product's save and delete), held while one is.
    Busy *_controlsOf(const QString &follow);
    void _choose(const QString &filter);
    void _chooseSegment(int segment);
    void _chooseAddress();

    QWidget *_noAddress();
    QWidget *_top();
    QWidget *_productRow(const QJsonObject &product);
    // Shows the chosen segment's body and keeps the settings card while it is shown.
    void _body();
    void _showOrders();
    void _showProducts();
    void _render();
    // The notes of the orders whose writes are held, on their cards.
    void _followOrders();

    bool _canManage() const;

    LoadedReply _loaded;
    QHash<QString, Busy *> _controls; // by the writes they follow
    int _segment = orders;
    QString _filter = QStringLiteral("paid");

    LoadView *_view = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_noAddressBox = nullptr;
    QWidget *_topBox = nullptr;
    QWidget *_pill = nullptr;
    QHBoxLayout *_titleRow = nullptr;
    ElidedLabel *_link = nullptr;
    FitLabel *_toDeliver = nullptr;
    FitLabel *_productCount = nullptr;
    FitLabel *_sales = nullptr;
    SegmentedBar *_segments = nullptr;
    QWidget *_ordersView = nullptr;
    ChoiceChips *_chips = nullptr;
    OrderList *_cards = nullptr;
    QWidget *_noOrders = nullptr;
    QLabel *_noOrdersText = nullptr;
    QWidget *_productsView = nullptr;
    QWidget *_productCard = nullptr;
    QVBoxLayout *_productRows = nullptr;
    QWidget *_noProducts = nullptr;
    QString _productsShown; // what the rows show, so a reload that changes nothing keeps them
    QVBoxLayout *_settingsPlace = nullptr;
    ShopSettings *_settings = nullptr;
    FloatingButton *_addButton = nullptr;
};

} // namespace velmora
