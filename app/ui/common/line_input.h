#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace velmora {

// Lets only the digits 0-9 into `edit`: anything else typed is refused, and
// a pasted text keeps its digits alone ("12.50" and "1,250" give "1250").
void digitsOnly(QLineEdit *edit);

// Shows `prefix` (such as "TSh ") inside `edit` in front of the text; it is
// not part of the text.
void setPrefix(QLineEdit *edit, const QString &prefix);

// A field of shillings: digits only (digitsOnly), "TSh " in front and the
// number keyboard.
void moneyInput(QLineEdit *edit);

// Holds `edit` to `max` characters and shows a small muted "n/max" counter
// that follows it; the caller places the counter (under the field, at its end).
QLabel *lengthCounter(QLineEdit *edit, int max);
QLabel *lengthCounter(QPlainTextEdit *edit, int max);

// Keeps `edit` from `minLines` to `maxLines` lines high as its text grows and
// shrinks (wrapped lines count); a longer text scrolls inside it.
void growWithText(QPlainTextEdit *edit, int minLines, int maxLines);

} // namespace velmora
