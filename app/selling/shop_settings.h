#pragma once

#include "ui/common/form_save.h"

#include <QFrame>
#include <QJsonObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace velmora {

class Busy;
class SwitchTile;
class TextField;

// The shop's settings card: open or closed, the welcome text, pickup with
// where and when, delivery with its fee. Every control takes its first value
// from `settings` when the card is made and keeps what the member does for as
// long as the card lives, whatever the shop reloads meanwhile. A member who
// may not manage sees the values disabled and no save button. Saving posts
// "shop/settings" (the switches as JSON true and false, every text trimmed,
// hidden ones too) and toasts the reply; the shop, a view of its writes,
// loads again for it. Its save is held with its note while the write is,
// also on the card made again.
class ShopSettings : public QFrame {
    Q_OBJECT

public:
    // `view`: the shop, which shows what the settings change.
    ShopSettings(const QJsonObject &settings, bool mayManage, QObject *view, QWidget *parent = nullptr);

    // Follows the latest reply's "can_manage" without touching the values.
    void setMayManage(bool mayManage);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _save();
    void _render();

    bool _mayManage;
    SwitchTile *_open = nullptr;
    TextField *_intro = nullptr;
    SwitchTile *_pickup = nullptr;
    TextField *_pickupNote = nullptr;
    SwitchTile *_delivery = nullptr;
    TextField *_fee = nullptr;
    Busy *_busy = nullptr;
    WriteControls _controls;
    QPointer<QObject> _view;
    QPushButton *_saveButton = nullptr;
    QList<QLabel *> _counters;
};

} // namespace velmora
