/*
 * Measures text for layout. textLines breaks a text into the lines QTextLayout gives at a width,
 * with a one-call shortcut when the whole text already fits. TextWidths keeps a cache of each
 * character's advance for one font, so fits() can often answer without shaping the text.
 */
#include "ui/common/text_lines.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextLayout>

namespace velmora {

QStringList textLines(const QString &text, const QFont &font, qreal width, const QPaintDevice *device)
{
    if (text.isEmpty())
        return {};
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    // Quick case: a text 180 wide at width 200 is one line, and no layout is built.
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QStringList lines;
    QTextLayout layout(text, font, device);
    QTextOption option;
    // Breaks at word boundaries first, and anywhere only for a word wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Each line is a slice of the original text, trimmed so the blanks at a wrap never show.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

TextWidths::TextWidths(const QFont &font) : _font(font), _metrics(font) {}

int TextWidths::atMost(const QString &text)
{
    int sum = 0;
    for (const QChar c : text) {
        // A surrogate pair is not one advance per code unit, so such a text is measured whole and
        // nothing is cached for it.
        if (c.isSurrogate())
            return _metrics.horizontalAdvance(text);
        auto known = _advances.constFind(c.unicode());
        // Each character is measured once per TextWidths and kept by its UTF-16 code.
        if (known == _advances.constEnd())
            known = _advances.insert(c.unicode(), _metrics.horizontalAdvance(c));
        sum += *known;
    }
    // Kerning moves a text's width by a few per cent of that sum at most.
    return sum + sum / 20 + 1;
}

bool TextWidths::fits(const QString &text, int width)
{
    const int most = atMost(text);
    // Example: characters summing to 200 give atMost 211, which fits a width of 220 outright.
    if (most <= width)
        return true;
    // Well beyond the width even after kerning: no need to shape it.
    if (most > width * 12 / 10 + 2)
        return false;
    // Between the two bounds the text is shaped once. At width 180, an estimate from 181 to 218
    // ends here, and 219 or more was refused above.
    return _metrics.horizontalAdvance(text) <= width;
}

} // namespace velmora
