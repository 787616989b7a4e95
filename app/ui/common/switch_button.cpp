/*
 * Paints a fixed-size toggle switch in the current theme colours: a rounded track, a thumb at the
 * left or right end by the checked state, and a ring while focused. It asks 4 pixels more each way
 * than its 46 by 28 track, so the ring fits.
 */
#include "ui/common/switch_button.h"

#include "ui/common/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

constexpr int kWidth = 46;
constexpr int kHeight = 28;

} // namespace

SwitchButton::SwitchButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchButton::sizeHint() const
{
    return QSize(kWidth + 4, kHeight + 4); // room for the focus ring
}

QSize SwitchButton::minimumSizeHint() const
{
    return sizeHint();
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    const ThemeColors colours = currentColors();
    const bool on = isChecked();
    QColor track = on ? colours.primary : mix(colours.fieldBorder, colours.muted, 0.35);
    QColor thumb = on ? colours.onPrimary : QColor(Qt::white);
    if (!isEnabled()) {
        // A disabled switch fades its track to 38 % alpha and mixes its thumb with the surface
        // colour.
        track.setAlphaF(0.38f);
        thumb = mix(thumb, colours.surface, 0.3);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(kWidth, kHeight)).translated(
        (width() - kWidth) / 2.0, (height() - kHeight) / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(box, kHeight / 2.0, kHeight / 2.0);

    const qreal inset = 3;
    const qreal diameter = kHeight - 2 * inset;
    // With inset 3 the thumb is 22 across: off, it starts at the track's left plus 3; on, at its
    // right minus 25.
    const qreal x = on ? box.right() - inset - diameter : box.left() + inset;
    painter.setBrush(thumb);
    painter.drawEllipse(QRectF(x, box.top() + inset, diameter, diameter));

    if (hasFocus()) {
        QColor ring = colours.primary;
        ring.setAlphaF(0.5f);
        painter.setBrush(Qt::NoBrush);
        // The ring sits 1 px outside the track, inside the 2 px margin sizeHint reserves.
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(box.adjusted(-1, -1, 1, 1), kHeight / 2.0 + 1, kHeight / 2.0 + 1);
    }
}

} // namespace velmora
