#pragma once

#include "ui/common/form_save.h"
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace velmora {

class Busy;
class TextField;
class Tile;

// The form of a new pay-in-parts plan: the customer, the item, its price,
// cash paid now, the smallest part and the day to finish paying by (56 days
// ahead at first). Every field takes any characters and nothing is checked
// here: a save posts the form, and the form closes with the service's
// message (closePage; "" when it sends none) or shows the refusal in a red
// toast, everything typed kept. `list`, the list of plans that opened it, is
// loaded again after a save and waited for before the save is free again or
// said to be checked.
class NewPlanScreen : public QWidget {
    Q_OBJECT

public:
    explicit NewPlanScreen(QObject *list = nullptr, QWidget *parent = nullptr);
    ~NewPlanScreen() override;

    QDate finishBy() const { return _finishBy.date(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _pickDate();
    QCoro::Task<> _save();
    void _render();

    QPointer<QObject> _list;
    QDateTime _finishBy;
    Busy *_busy = nullptr;
    WriteControls _controls;
    TextField *_name = nullptr;
    TextField *_phone = nullptr;
    TextField *_item = nullptr;
    TextField *_price = nullptr;
    TextField *_cashNow = nullptr;
    TextField *_smallest = nullptr;
    Tile *_finishRow = nullptr;
};

} // namespace velmora
