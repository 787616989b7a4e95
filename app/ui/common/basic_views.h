#pragma once

#include "ui/common/theme.h"

#include <QString>

class QFont;
class QFrame;
class QLabel;
class QMargins;
class QPushButton;
class QScrollArea;
class QWidget;

namespace velmora {

// A wrapping, centred plain-text label showing the text of `key` (again
// after each language change; none for an empty key), muted when asked.
QLabel *centredText(const QString &key, const QFont &font, bool muted = false, QWidget *parent = nullptr);

// A button of the theme's `kind` labelled with the text of `key`, with an
// icon font glyph in front in the colour of its label when `iconName` is given.
QPushButton *keyButton(const QString &key, ButtonKind kind, const QString &iconName = {}, QWidget *parent = nullptr);

// A wrapping plain-text label showing the text of `key` (again after each
// language change), muted when asked.
QLabel *keyText(const QString &key, const QFont &font, bool muted = false, QWidget *parent = nullptr);

// A plain-text label of `text` in `font` that wraps its lines, inside a word too
// long for them (a WrapLabel), named `name` when given.
QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent = nullptr, const char *name = nullptr);

// A frame in the look of a card with a column of `margins` and `spacing`.
QFrame *columnCard(QWidget *parent, const QMargins &margins, int spacing);

// A frameless scroll area that scrolls `content` up and down only, at its width.
QScrollArea *scrollColumn(QWidget *content, QWidget *parent = nullptr);

} // namespace velmora
