#include "ui/common/spinner.h"

#include "ui/common/theme.h"
#include "ui/common/wait.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

namespace velmora {

namespace {

constexpr int kIconTextGap = 4; // the styles' room between a button's icon and its label

} // namespace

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

void spinWhileBusy(QPushButton *button, Busy *busy, std::optional<QColor> color)
{
    if (!button || !busy)
        return;
    busy->add(button);
    auto *spinner = new Spinner(20, 2.5, color, button);
    spinner->setObjectName(QStringLiteral("busySpinner"));
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *box = new QHBoxLayout(button);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(spinner, 0, Qt::AlignCenter);
    const auto show = [button, spinner, box](bool spinning) {
        const QVariant rest = button->property("restingIcon");
        if (spinning && !button->icon().isNull()) {
            // In the icon's place: the icon and the label are centred together.
            const QSize side = button->iconSize();
            const int label = button->fontMetrics().horizontalAdvance(button->text()) + kIconTextGap;
            QPixmap blank(side * button->devicePixelRatio());
            blank.setDevicePixelRatio(button->devicePixelRatio());
            blank.fill(Qt::transparent);
            button->setProperty("restingIcon", QVariant::fromValue(button->icon()));
            button->setIcon(QIcon(blank));
            spinner->setFixedSize(side);
            box->setAlignment(spinner, Qt::AlignLeft | Qt::AlignVCenter);
            box->setContentsMargins(qMax(0, (button->width() - side.width() - label) / 2), 0, 0, 0);
        } else if (!spinning && rest.isValid()) {
            button->setIcon(rest.value<QIcon>());
            button->setProperty("restingIcon", QVariant());
        }
        const bool iconPlace = button->property("restingIcon").isValid();
        if (!iconPlace) {
            spinner->setFixedSize(20, 20);
            box->setAlignment(spinner, Qt::AlignCenter);
            box->setContentsMargins(0, 0, 0, 0);
        }
        spinner->setVisible(spinning);
        button->setProperty("spinning", spinning && !iconPlace);
        button->style()->unpolish(button);
        button->style()->polish(button);
    };
    show(busy->isBusy());
    QObject::connect(busy, &Busy::changed, button, show);
}

} // namespace velmora
