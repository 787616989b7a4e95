#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace velmora {

// The lines `text` takes at most `width` wide in `font` on `device` (the
// screen when null): broken at blanks, and inside a word longer than the
// width; each line without its blanks at the ends. One line for a text that
// fits, none for an empty one. A line feed is no break here.
QStringList textLines(const QString &text, const QFont &font, qreal width, const QPaintDevice *device = nullptr);

} // namespace velmora
