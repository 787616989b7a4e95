/*
 * Paints a fixed-size white rounded box with the logo mark centred inside it, inset by a margin.
 */
#include "core/logo_box.h"

#include "ui/common/fonts.h"

#include <QPainter>

namespace velmora {

LogoBox::LogoBox(int size, int radius, int margin, QWidget *parent)
    : QWidget(parent), _radius(radius), _margin(margin)
{
    // A load that fails leaves _mark null, and the box is then drawn empty.
    ensureAssets();
    _mark.load(QStringLiteral(":/assets/images/logo-mark.png"));
    setFixedSize(size, size);
}

void LogoBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), _radius, _radius);
    if (!_mark.isNull()) {
        const QRectF inner = QRectF(rect()).adjusted(_margin, _margin, -_margin, -_margin);
        // The mark is scaled to fit the inset area with its aspect ratio kept, then centred. A
        // 76-pixel box with margin 12 has a 52x52 area, so a 200x100 mark is drawn at 52x26.
        const QSizeF fitted = QSizeF(_mark.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawPixmap(target, _mark, QRectF(_mark.rect()));
    }
}

} // namespace velmora
