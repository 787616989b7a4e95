#pragma once

class QLabel;
class QLineEdit;
class QString;

namespace velmora {

// How a prefix reads: in the muted colour of hints (the default), or in the
// colour of the field's text.
enum class PrefixTone { muted, text };

// Shows `prefix` (such as "TSh ") at the start of the field, in its font,
// before whatever is typed; it is no part of the field's text. A second call
// replaces the first prefix. Returns the label that shows it.
QLabel *setFieldPrefix(QLineEdit *edit, const QString &prefix, PrefixTone tone = PrefixTone::muted);

} // namespace velmora
