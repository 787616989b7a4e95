/*
 * Draws a round badge: a circle filled with a colour at 12 % opacity and an icon on it in the full
 * colour. The widget keeps the icon, colour and icon size and hands them to the static paint,
 * which other pictures can call with their own painter and box.
 */
#include "ui/common/tint_circle.h"

#include "ui/common/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

TintCircle::TintCircle(QString icon, QColor color, int diameter, int iconSize, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _color(color), _iconSize(iconSize)
{
    setFixedSize(diameter, diameter);
    // Presses pass through to the widget underneath, such as the row that holds the badge.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TintCircle::setColor(const QColor &color)
{
    _color = color;
    update();
}

void paintTint(QPainter *painter, const QPainterPath &shape, const QColor &color)
{
    QColor tint = color;
    tint.setAlphaF(0.12f);
    // Saved and restored so that the antialiasing hint does not stay on the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, tint);
    painter->restore();
}

void TintCircle::paint(QPainter *painter, const QRectF &box, const QString &icon, const QColor &color, qreal iconSize)
{
    QPainterPath circle;
    circle.addEllipse(box);
    paintTint(painter, circle, color);
    paintIcon(painter, box, icon, iconSize, color);
}

void TintCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(&painter, rect(), _icon, _color, _iconSize);
}

} // namespace velmora
