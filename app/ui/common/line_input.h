#pragma once

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace velmora {

// A pasted or dropped text read as a whole number: blanks and "," grouping
// in threes go ("1,250,000"), and so does a decimal part of one or two zeros
// after a point or a comma ("20,000.00", "5.0"); with `money` a "TSh" in front
// goes too. Nothing when the text means anything else or may (a decimal part
// that is not zero, "25.000" or "1.250.000" that one writing reads as
// thousands and another as decimals, letters, a sign): its digits alone would
// be a number the member did not write.
std::optional<QString> pastedNumber(const QString &text, bool money);

// Shillings in `edit` shown grouped by `group` (which makes the shown text
// of the digits, "12345" as "12,345"): typed digits are grouped as they
// come, a typed point or comma stays as typed (the text is then read as
// amountDigits reads it, and grouped again once it is a number), a 13th
// digit is dropped, and a paste or drop is read by pastedNumber in its place;
// one that writes no whole number, or too many digits, is refused with the
// field's error. The caret goes to the end after each regrouping.
void groupedAmount(QLineEdit *edit, std::function<QString(const QString &digits)> group);

// Lets the digits 0-9 into `edit`, at most 12 of them, and the points and
// commas typed among them: a typed key that is none of these is refused, and
// what was typed stays in the field as typed. A whole number has no point
// and no comma, so with one the field shows its error ("number_whole") and
// has no value (numberText) until it is gone. A paste, a drop or an input
// method's text goes in as pastedNumber reads it, and a text it cannot read,
// or one that would make more than 12 digits, is refused with the field's
// error under it (TextField::setErrorKey: "number_whole" or "digits_most"; a
// tooltip for a field that is no TextField's).
void digitsOnly(QLineEdit *edit);

// The same for shillings: a pasted "TSh 25,000" gives "25000", a text it
// cannot read is refused with "amount_whole", and typed commas that group
// the digits in threes ("25,000") are grouping; a point, or a comma that
// groups nothing ("12,50", "2,5"), leaves the field with its error
// ("amount_whole") and no value. A group still being typed ("25,0") shows
// the error once the member leaves the field or presses Enter.
void amountDigits(QLineEdit *edit);

// What a field of digits holds as a number: its digits ("25,000" typed gives
// "25000"), the empty text when it is empty, and nothing while its text is no
// number ("25.000", "12,50", "25,"). Any other field gives its text.
std::optional<QString> numberText(const QLineEdit *edit);

// A form's Save, Enter and accept send nothing while a field of digits in
// it (one that shows) has no value: the first such field shows its error and
// takes the focus, and true is returned. Enter in that field itself goes no
// further either.
bool focusFieldInError(QWidget *form);

// A field of shillings: amountDigits, "TSh " in front and the number keyboard.
void moneyInput(QLineEdit *edit);

// A field of a sign-in or two-step code: blanks, typed or pasted, never go
// in ("482 913" pasted gives "482913").
void codeInput(QLineEdit *edit);

// Holds `edit` to `max` characters and shows a small muted "n/max" counter
// that follows it; the caller places the counter (under the field, at its end).
QLabel *lengthCounter(QLineEdit *edit, int max);
QLabel *lengthCounter(QPlainTextEdit *edit, int max);

// Keeps `edit` from `minLines` to `maxLines` lines high as its text grows and
// shrinks (wrapped lines count); a longer text scrolls inside it.
void growWithText(QPlainTextEdit *edit, int minLines, int maxLines);

} // namespace velmora
