#pragma once

#include "ui/common/sheet.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace velmora {

class ChoiceChips;
class TextField;

// What a RecordMoneySheet closes with, in this order, each a trimmed text:
// "amount" (the digits typed, perhaps none), "method" ("cash", "bank" or
// "mobile_money_other"), "note" and, only when the sheet asked for it,
// "name". The caller puts its own id with them and posts them as they are.
using RecordedMoney = std::vector<std::pair<QString, QString>>;

// The sheet in which the member records money the business received outside
// the service: the title, a line of help, the name (when asked), the amount
// (digits only, with "up to" `maxAmount` under it when given: shown, never
// enforced), the method chips and an optional note, then Save. It checks
// nothing: Save closes it with what was typed.
class RecordMoneySheet : public QWidget {
    Q_OBJECT

public:
    // `initialAmount` above 0 starts the amount with its whole part.
    RecordMoneySheet(SheetHandle handle, QString title, std::optional<double> maxAmount = std::nullopt,
                     bool askName = false, std::optional<double> initialAmount = std::nullopt,
                     QWidget *parent = nullptr);

    // Opens the sheet over the window of `context` with showSheet, scroll
    // controlled (the side panel in the desktop shell, a bottom sheet
    // otherwise); yields what Save returned, or nothing when it was closed
    // any other way.
    static QCoro::Task<std::optional<RecordedMoney>> ask(QWidget *context, QString title,
                                                         std::optional<double> maxAmount = std::nullopt,
                                                         bool askName = false,
                                                         std::optional<double> initialAmount = std::nullopt);

    // What Save returns now.
    RecordedMoney recorded() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void _render();

    SheetHandle _handle;
    std::optional<double> _maxAmount;
    TextField *_name = nullptr;
    TextField *_amount = nullptr;
    QLabel *_upTo = nullptr;
    ChoiceChips *_method = nullptr;
    TextField *_note = nullptr;
    QPushButton *_save = nullptr;
};

} // namespace velmora
