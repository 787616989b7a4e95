#pragma once

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace velmora {

// A pasted or dropped text read as a whole number: blanks and "," (grouping)
// go, and so does a decimal part of zeros ("20,000.00" gives "20000"); with
// `money` a "TSh" in front goes too. Nothing when the text means anything
// else (a decimal part that is not zero, letters, a sign): its digits alone
// would be a number the member did not write.
std::optional<QString> pastedNumber(const QString &text, bool money);

// Shillings in `edit` shown grouped by `group` (which makes the shown text
// of the digits, "12345" as "12,345"): typed digits are grouped as they
// come, a typed key that is no digit or a 13th digit is dropped, and a paste
// or drop is read by pastedNumber in its place; one that writes no whole
// number, or too many digits, is refused with the field's error. The caret
// goes to the end after each edit.
void groupedAmount(QLineEdit *edit, std::function<QString(const QString &digits)> group);

// Lets only the digits 0-9 into `edit`, at most 12 of them: a typed key that
// is no digit is refused; a paste, a drop or an input method's text goes in
// as pastedNumber reads it, and a text it cannot read, or one that would make
// more than 12 digits, is refused with the field's error under it
// (TextField::setErrorKey: "number_whole" or "digits_most"; a tooltip for a
// field that is no TextField's).
void digitsOnly(QLineEdit *edit);

// The same for shillings: a pasted "TSh 25,000" gives "25000", and a text it
// cannot read is refused with "amount_whole".
void amountDigits(QLineEdit *edit);

// A field of shillings: amountDigits, "TSh " in front and the number keyboard.
void moneyInput(QLineEdit *edit);

// Holds `edit` to `max` characters and shows a small muted "n/max" counter
// that follows it; the caller places the counter (under the field, at its end).
QLabel *lengthCounter(QLineEdit *edit, int max);
QLabel *lengthCounter(QPlainTextEdit *edit, int max);

// Keeps `edit` from `minLines` to `maxLines` lines high as its text grows and
// shrinks (wrapped lines count); a longer text scrolls inside it.
void growWithText(QPlainTextEdit *edit, int minLines, int maxLines);

} // namespace velmora
