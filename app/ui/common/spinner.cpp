#include "ui/common/spinner.h"

#include "ui/common/theme.h"

#include <QPainter>

namespace velmora {

Spinner::Spinner(int size, qreal stroke, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), _stroke(stroke), _color(color)
{
    setFixedSize(size, size);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 6) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent *)
{
    _timer.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    _timer.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(_color.value_or(currentColors().primary), _stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = _stroke / 2 + 1;
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -_angle * 16, 270 * 16);
}

} // namespace velmora
