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
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QStringList lines;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace velmora
