#pragma once

#include <functional>

class QAbstractButton;
class QLabel;
class QString;
class QWidget;

namespace velmora {

// Shows the text of `key` in the app's language now, and again each time the
// widget receives a language change. Binding the same widget again replaces
// the key. A button's "&" is shown as itself, not read as a shortcut mark.
void bindText(QLabel *label, const QString &key);
void bindText(QAbstractButton *button, const QString &key);

// The same for a text composed in code (a key's text with its placeholders
// filled): `compose` gives the text now and again on each language change.
void bindText(QLabel *label, std::function<QString()> compose);
void bindText(QAbstractButton *button, std::function<QString()> compose);

// The same for the widget's tooltip.
void bindToolTip(QWidget *widget, const QString &key);

} // namespace velmora
