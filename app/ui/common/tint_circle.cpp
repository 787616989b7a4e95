#include "ui/common/tint_circle.h"

#include "ui/common/icons.h"

#include <QPainter>

namespace velmora {

TintCircle::TintCircle(QString icon, QColor color, int diameter, int iconSize, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _color(color), _iconSize(iconSize)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TintCircle::paint(QPainter *painter, const QRectF &box, const QString &icon, const QColor &color, qreal iconSize)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor tint = color;
    tint.setAlphaF(0.12f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawEllipse(box);
    paintIcon(painter, box, icon, iconSize, color);
    painter->restore();
}

void TintCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(&painter, rect(), _icon, _color, _iconSize);
}

} // namespace velmora
