#include "ui/common/pill.h"

#include "ui/common/fonts.h"

#include <QPainter>
#include <QtMath>

namespace velmora {

namespace {

constexpr int kAcross = 9;
constexpr int kDown = 3;

} // namespace

Pill::Pill(QString label, QColor color, QWidget *parent)
    : QWidget(parent), _label(std::move(label)), _color(color)
{
    setFont(bodyFont(12, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(_label);
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(_label)) + 2 * kAcross, qCeil(metrics.height()) + 2 * kDown);
}

QSize Pill::minimumSizeHint() const
{
    return sizeHint();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = _color;
    tint.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const qreal radius = qMin<qreal>(20, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(_color);
    painter.setFont(font());
    // Drawn as plain text, whatever the label holds.
    const QString shown = fontMetrics().elidedText(_label, Qt::ElideRight, width() - 2 * kAcross);
    painter.drawText(rect().adjusted(kAcross, kDown, -kAcross, -kDown), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace velmora
