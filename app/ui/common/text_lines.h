#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace velmora {

// The lines `text` takes at most `width` wide in `font` on `device` (the
// screen when null): broken at blanks, and inside a word longer than the
// width; each line without its blanks at the ends. One line for a text that
// fits, none for an empty one. A line feed is no break here.
QStringList textLines(const QString &text, const QFont &font, qreal width, const QPaintDevice *device = nullptr);

// Widths of texts in one font, for lists of thousands of rows: shaping every
// text is what measuring them costs, so each character's advance is measured
// once and a text is shaped only when their sum leaves in doubt whether it
// fits.
class TextWidths {
public:
    explicit TextWidths(const QFont &font);

    const QFont &font() const { return _font; }
    const QFontMetrics &metrics() const { return _metrics; }
    // At least the text's width, as the sum of its characters' advances and a
    // margin for kerning.
    int atMost(const QString &text);
    // Whether the text fits in `width`.
    bool fits(const QString &text, int width);

private:
    QFont _font;
    QFontMetrics _metrics;
    QHash<char16_t, int> _advances;
};

} // namespace velmora
