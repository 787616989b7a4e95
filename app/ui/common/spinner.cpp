/*
 * Draws a turning arc and ties one to a button's busy state. A 16 ms timer, started on show and
 * stopped on hide, steps the angle and repaints; spinWhileBusy centres a spinner over the button
 * and updates both on each change of the Busy.
 */
#include "ui/common/spinner.h"

#include "ui/common/theme.h"
#include "ui/common/wait.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace velmora {

Spinner::Spinner(int size, qreal stroke, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), _stroke(stroke), _color(color)
{
    setFixedSize(size, size);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // 6 degrees per 16 ms tick: a full turn takes 60 ticks, about 0.96 s.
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
    // Angles count in sixteenths of a degree; the negated start turns clockwise as _angle grows,
    // spanning 270 degrees.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -_angle * 16, 270 * 16);
}

void spinWhileBusy(QPushButton *button, Busy *busy)
{
    if (!button || !busy)
        return;
    busy->add(button);
    auto *spinner = new Spinner(20, 2.5, std::nullopt, button);
    spinner->setObjectName(QStringLiteral("busySpinner"));
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *box = new QHBoxLayout(button);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(spinner, 0, Qt::AlignCenter);
    const auto show = [button, spinner](bool spinning) {
        spinner->setVisible(spinning);
        button->setProperty("spinning", spinning);
        // Unpolish then polish makes the stylesheet read the new spinning property.
        button->style()->unpolish(button);
        button->style()->polish(button);
    };
    show(busy->isBusy());
    QObject::connect(busy, &Busy::changed, button, show);
}

} // namespace velmora
