#pragma once

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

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
// come, typed keys are read as digitsOnly reads them for shillings, a 13th
// digit is dropped, and a paste or drop is read by pastedNumber in its place;
// one that writes no whole number, or too many digits, is refused with the
// field's error. The caret goes to the end after each edit.
void groupedAmount(QLineEdit *edit, std::function<QString(const QString &digits)> group);

// Lets only the digits 0-9 into `edit`, at most 12 of them: a typed key that
// is no digit is refused, and a typed "." or "," (a decimal part; a whole
// number has none) shows the field's error at once, which stays while the
// digits typed straight after it are kept out ("2.5" leaves 2 and the error).
// A paste, a drop or an input method's text goes in as pastedNumber reads it,
// and a text it cannot read, or one that would make more than 12 digits, is
// refused with the field's error under it (TextField::setErrorKey:
// "number_whole" or "digits_most"; a tooltip for a field that is no
// TextField's).
void digitsOnly(QLineEdit *edit);

// The same for shillings: a pasted "TSh 25,000" gives "25000", a text it
// cannot read is refused with "amount_whole", and a typed comma after the
// first one to three digits, or three digits after the last such comma, is
// grouping and goes unseen ("12,500" typed gives 12500); any other typed
// comma, or a point, starts a decimal part as above ("12,500.75" leaves 12500
// and the error).
void amountDigits(QLineEdit *edit);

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
