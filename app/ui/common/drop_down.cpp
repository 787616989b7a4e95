#include "ui/common/drop_down.h"

#include "ui/common/icons.h"
#include "ui/common/wheel_rule.h"

#include <QPainter>

namespace velmora {

DropDown::DropDown(QWidget *parent) : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Focused by a click or Tab, never by the wheel passing over it; the
    // wheel changes the choice only once it is focused.
    setFocusPolicy(Qt::StrongFocus);
    holdWheelForFocus();
}

void DropDown::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The style sheet leaves the arrow's room empty; the chevron goes there.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF room(width() - 40, 0, 28, height());
    paintIcon(&painter, room, QStringLiteral("expand_more"), 22, toneColor(Tone::muted));
}

} // namespace velmora
