#pragma once

#include "ui/common/theme.h"

#include <QString>

#include <functional>

class QFont;
class QHBoxLayout;
class QLabel;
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

// A plain-text label of `text` in `font` that wraps its lines.
QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

// The row under a page's public link: a filled "share_link" button (named so)
// taking the free width, then 10 on a square tonal "copy_link" button with
// the tooltip "copy". The buttons run their actions in `parent`'s lifetime.
QHBoxLayout *shareCopyRow(QWidget *parent, std::function<void()> onShare, std::function<void()> onCopy);

// A frameless scroll area that scrolls `content` up and down only, at its width.
QScrollArea *scrollColumn(QWidget *content, QWidget *parent = nullptr);

} // namespace velmora
