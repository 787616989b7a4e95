#pragma once

#include "ui/common/form_save.h"
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace velmora {

class Busy;
class ChoiceChips;
class SegmentedBar;
class SwitchTile;
class TextField;
class Tile;

// The form of a new recurring plan: the customer and their phone, what it is
// for, the amount each time (with the smallest, `minimum`), how often (one
// chip per schedule of `frequencies`, "month" chosen at first), the first
// date (tomorrow at first), how many payments (none: until stopped), the
// customer's language and whether the invitation SMS goes out. It checks
// nothing itself: a save posts it, and the form closes with the whole reply
// (closePage) or shows the refusal above its button, every field kept.
// `list`, the list of plans that opened it, is loaded again after a save and
// waited for before the save is free again or said to be checked.
class NewRecurringPlanScreen : public QWidget {
    Q_OBJECT

public:
    NewRecurringPlanScreen(QList<QJsonObject> frequencies, double minimum, QObject *list = nullptr,
                           QWidget *parent = nullptr);
    ~NewRecurringPlanScreen() override;

    QString frequency() const { return _frequency; }
    QDate firstDate() const { return _first.date(); }
    QString language() const { return _language; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _pickDate();
    QCoro::Task<> _save();
    void _render();

    QPointer<QObject> _list;
    QList<QJsonObject> _frequencies;
    double _minimum;
    QString _frequency = QStringLiteral("month");
    QDateTime _first;
    QString _language;

    Busy *_busy = nullptr;
    WriteControls _controls;
    TextField *_name = nullptr;
    TextField *_phone = nullptr;
    TextField *_description = nullptr;
    TextField *_amount = nullptr;
    TextField *_count = nullptr;
    QLabel *_howOften = nullptr;
    ChoiceChips *_chips = nullptr;
    Tile *_firstRow = nullptr;
    SegmentedBar *_languages = nullptr;
    SwitchTile *_sendSms = nullptr;
    QLabel *_errorLabel = nullptr;
};

} // namespace velmora
