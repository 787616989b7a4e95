/*
 * Draws the label's text in a font scaled down just enough for the current contents width.
 * sizeHint asks for the unscaled text's width, while minimumSizeHint allows zero width, so a
 * layout may squeeze the label. paintEvent replaces QLabel's own painting and draws in
 * fittedFont().
 */
#include "ui/common/fit_label.h"

#include <QPainter>

namespace velmora {

FitLabel::FitLabel(const QFont &font, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    // An ignored horizontal policy lets the layout hand out any width; the shrinking happens only
    // when painting.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QFont FitLabel::fittedFont() const
{
    QFont fitted = font();
    const int room = contentsRect().width();
    const int needed = fontMetrics().horizontalAdvance(text());
    if (needed <= room || needed <= 0)
        return fitted;
    const qreal full = font().pixelSize() > 0 ? font().pixelSize() : font().pointSizeF();
    // The size shrinks in proportion to the missing room, but never below a third. For example,
    // full 15, room 60, needed 120 gives 7.5; room 20 gives 2.5, raised to 5, so the text may
    // still run past the edge.
    const qreal size = qMax(full / 3, full * room / needed);
    if (font().pixelSize() > 0)
        fitted.setPixelSize(qMax(1, int(size)));
    else
        fitted.setPointSizeF(size);
    return fitted;
}

QSize FitLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(text()), fontMetrics().height()) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FitLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void FitLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(fittedFont());
    painter.setPen(palette().color(foregroundRole()));
    // Always one line, in the label's own alignment, whatever the text holds.
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}

} // namespace velmora
