/*
 * Draws a status chip: a rounded tint of its colour with the label centred on it in that colour,
 * in the bold 12-point body font plus fixed padding. The static sizeFor and paint serve both the
 * widget, whose size hints and paintEvent call them, and views that draw chips without widgets, so
 * both get the same size and look.
 */
#include "ui/common/pill.h"

#include "ui/common/cut_text.h"
#include "ui/common/fonts.h"
#include "ui/common/tint_circle.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velmora {

namespace {

// Padding in pixels around the label, across and down. sizeFor adds twice each, and paint insets
// the text box by the same amounts.
constexpr int kAcross = 9;
constexpr int kDown = 3;

QFont pillFont()
{
    return bodyFont(12, QFont::Bold);
}

} // namespace

Pill::Pill(QString label, QColor color, QWidget *parent)
    : QWidget(parent), _label(std::move(label)), _color(color)
{
    setFont(pillFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(_label);
}

QSize Pill::sizeFor(const QString &label)
{
    const QFontMetricsF metrics(pillFont());
    return QSize(qCeil(metrics.horizontalAdvance(label)) + 2 * kAcross, qCeil(metrics.height()) + 2 * kDown);
}

void Pill::paint(QPainter *painter, const QRectF &box, const QString &label, const QColor &color)
{
    // A chip up to 40 pixels high gets fully round ends, and a taller one keeps 20-pixel corners;
    // a 22-pixel chip has radius 11.
    const qreal radius = qMin<qreal>(20, box.height() / 2.0);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    paintTint(painter, shape, color);
    // Saving and restoring leaves the caller's pen and font as they were, which matters to views
    // that paint many rows with one painter.
    painter->save();
    const QFont font = pillFont();
    painter->setPen(color);
    painter->setFont(font);
    // Drawn as plain text, whatever the label holds.
    const QString shown = cutText(QFontMetricsF(font), label, box.width() - 2 * kAcross, TextKind::status);
    // The label is cut first to the width inside the padding, so a long label ends short instead
    // of spilling past the rounded ends.
    painter->drawText(box.adjusted(kAcross, kDown, -kAcross, -kDown), Qt::AlignCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize Pill::sizeHint() const
{
    return sizeFor(_label);
}

QSize Pill::minimumSizeHint() const
{
    return sizeHint();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(&painter, QRectF(rect()), _label, _color);
}

} // namespace velmora
