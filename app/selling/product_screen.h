#pragma once

#include "ui/common/form_save.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class Busy;
class PageBar;
class PictureBox;
class SwitchTile;
class TextField;

// The page that adds a product (without one) or edits it: its picture, name,
// price, description, stock and whether the shop shows it. Saving uploads
// "shop/product" as a form with the picture picked here, if any, and closes
// the page with the service's message (closePage); a refusal shows in red and
// keeps everything typed (a picture too large for Velmora as well, said so).
// Its back button gives nothing. `view` is the shop, which shows the
// product saved: the save is held until it has loaded what the service has.
class ProductScreen : public QWidget {
    Q_OBJECT

public:
    explicit ProductScreen(QJsonObject product = {}, QObject *view = nullptr, QWidget *parent = nullptr);
    ~ProductScreen() override;

    // The local copy of the picture picked in this visit, or none.
    QString picked() const { return _picked; }
    bool removing() const { return _remove; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _pick();
    QCoro::Task<> _save();
    void _removePicture();
    void _render();

    QJsonObject _product;
    bool _editing = false;
    TextField *_name = nullptr;
    TextField *_price = nullptr;
    QPlainTextEdit *_description = nullptr;
    TextField *_stock = nullptr;
    SwitchTile *_shown = nullptr;
    QString _picked;
    bool _remove = false;
    Busy *_busy = nullptr;
    WriteControls _controls;
    QPointer<QObject> _view;

    PictureBox *_picture = nullptr;
    QPushButton *_removeButton = nullptr;
    QLabel *_descriptionLabel = nullptr;
};

// One row of the shop's products: the picture, the name over the price, the
// stock and at most one pill ("hidden", else "sold_out"); for a manager a
// delete button at the end and a tap that opens the product.
QWidget *productRow(const QJsonObject &product, bool canManage, std::function<void()> open,
                    std::function<void()> remove, QWidget *parent = nullptr);

// Whether a product is sold out: it has a stock and that is at most 0.
bool soldOut(const QJsonObject &product);

} // namespace velmora
