#pragma once

#include "core/velmora_api.h"
#include "ui/common/form_save.h"
#include "ui/common/list_page.h"
#include "ui/common/sheet_record.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class DriveCard;
class FloatingButton;
class LoadView;
class PageBar;
class SectionTitle;

// One contribution drive: its card, its public link to share or copy, its
// pledges (each with a menu of what can be done with it) and its gifts. A
// member who may manage it adds pledges, records gifts and payments made
// outside the service, sends reminders, removes unpaid pledges and closes or
// reopens it. Every change is one "michango/action", then its message; the
// page is a view of the drive's actions, loaded again for each one that ends
// and waited for before it is free or said to be checked. While one is held
// the floating button, "record_gift" and "remind_all" are, with its note, and
// so are a pledge menu's actions: share and copy stay usable.
class DriveScreen : public QWidget {
    Q_OBJECT

public:
    explicit DriveScreen(QString id, QWidget *parent = nullptr);
    ~DriveScreen() override;

    QString id() const { return _id; }
    // The drive last loaded; empty before the first.
    QJsonObject drive() const { return _drive(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    // A reply without a "drive" object is a failed load.
    // Whether the load answered (also when a newer one overtook it or the page went).
    QCoro::Task<bool> _load();
    // Posts "id", "action", then `extra`; says the outcome and reloads after a success.
    QCoro::Task<> _act(QString action, JsonBody extra = {});
    // A gift without a pledge, else a payment on the pledge.
    QCoro::Task<> _record(std::optional<QJsonObject> pledge = std::nullopt);
    QCoro::Task<> _addPledge();
    QCoro::Task<> _pledgeMenu(QJsonObject pledge);
    QCoro::Task<> _remindAll();
    // The app bar's menu by "status"; close asks first.
    void _menu();
    QCoro::Task<> _close();
    void _render();
    void _renderPledges(const QJsonObject &drive);
    void _renderGifts(const QJsonObject &drive);
    // Pledges that still owe something, over the whole list.
    int _owing() const;
    QJsonObject _drive() const;

    QString _id;
    LoadedReply _loaded; // the whole reply; its "drive" is shown
    SheetRecord _pledgeSheet; // a pledge's menu: closed once the drive no longer lists it

    Busy *_busy = nullptr;
    WriteControls _controls; // of every action on the drive
    PageBar *_bar = nullptr;
    QToolButton *_menuButton = nullptr;
    LoadView *_body = nullptr;
    DriveCard *_card = nullptr;
    QWidget *_manage = nullptr;
    QPushButton *_recordButton = nullptr;
    QPushButton *_remindAllButton = nullptr;
    SectionTitle *_pledgesTitle = nullptr;
    QVBoxLayout *_pledges = nullptr;
    QVBoxLayout *_gifts = nullptr;
    FloatingButton *_addButton = nullptr;
};

} // namespace velmora
