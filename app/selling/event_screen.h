#pragma once

#include "ui/common/form_save.h"
#include "ui/common/list_page.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class FloatingButton;
class LoadView;
class ModelRows;
class PageBar;
class SwitchTile;

namespace events {
class BuyerRows;
}

// One event: when and where with its status, its ticket link, four figures,
// the sales switch for a manager while the event is neither cancelled nor
// ended, its ticket types and its buyers (searched by name) with a call and
// the tickets sent by WhatsApp, the event's page on the website, and the
// gate for its tickets. The search stays through every reload.
class EventScreen : public QWidget {
    Q_OBJECT

public:
    explicit EventScreen(QString id, QWidget *parent = nullptr);
    ~EventScreen() override;

    QString id() const { return _id; }
    // The last reply that succeeded; none before the first.
    const std::optional<QJsonObject> &reply() const { return _loaded.data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // With the search field's text; of loads that overlap, the newest one's answer is shown.
    // Whether it answered (also when the page went meanwhile).
    QCoro::Task<bool> _load();
    // Asks the service to open or close ticket sales; the switch follows the reload.
    QCoro::Task<> _sales(bool open);
    QCoro::Task<> _openGate();
    // The buyer's call (0) or send-tickets (1) button.
    void _pressBuyer(int row, int button);
    void _render();
    void _renderTypes(const QList<QJsonObject> &types);

    QString _id;
    LoadedReply _loaded;

    events::BuyerRows *_buyers = nullptr;
    PageBar *_bar = nullptr;
    LoadView *_body = nullptr;
    QLabel *_where = nullptr;
    QVBoxLayout *_pill = nullptr;
    QVBoxLayout *_link = nullptr;
    QLabel *_sold = nullptr;
    QLabel *_inside = nullptr;
    QLabel *_money = nullptr;
    QLabel *_waiting = nullptr;
    SwitchTile *_salesTile = nullptr;
    Busy *_switching = nullptr; // one open or close of the sales at a time
    WriteControls _controls;    // the sales switch and its note
    QVBoxLayout *_types = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_noBuyers = nullptr;
    QWidget *_buyerCard = nullptr;
    ModelRows *_buyerRows = nullptr;
    QPushButton *_edit = nullptr;
    FloatingButton *_gate = nullptr;
};

} // namespace velmora
