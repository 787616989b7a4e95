/*
 * Draws the logo: a rounded white box of _size pixels holding the mark image and, unless hidden,
 * the name in two differently coloured parts beside it. sizeHint and paintEvent share one
 * geometry. The name starts a quarter of _size after the box, in a heading font of half _size.
 */
#include "ui/common/brand.h"

#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QtMath>

namespace velmora {

namespace {

const QString kVelm = QStringLiteral("Velm");
const QString kOra = QStringLiteral("ora");

} // namespace

// A size below 1 is raised to 1, so the geometry never collapses.
Brand::Brand(int size, QWidget *parent) : QWidget(parent), _size(qMax(1, size))
{
    ensureAssets();
    // If the image fails to load, the box is drawn empty.
    _mark.load(QStringLiteral(":/assets/images/logo-mark.png"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont Brand::nameFont() const
{
    return headingFont(_size * 0.5);
}

void Brand::setOnDark(bool onDark)
{
    _onDark = onDark;
    update();
}

void Brand::setNameShown(bool shown)
{
    _nameShown = shown;
    updateGeometry();
    update();
}

QSize Brand::sizeHint() const
{
    if (!_nameShown)
        return QSize(_size, _size);
    const QFontMetricsF metrics(nameFont());
    // For example, at size 40 the width is the 40 px box, a 10 px gap, then the name's advance.
    const qreal width = _size + _size * 0.25 + metrics.horizontalAdvance(kVelm + kOra);
    // The height is the larger of the box and the font's line height.
    return QSize(qCeil(width), qMax(_size, qCeil(metrics.height())));
}

QSize Brand::minimumSizeHint() const
{
    return sizeHint();
}

void Brand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const qreal top = (height() - _size) / 2.0;
    const QRectF box(0, top, _size, _size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The corner radius and the mark's inset scale with size: 11.2 px and 5.6 px at size 40.
    painter.drawRoundedRect(box, _size * 0.28, _size * 0.28);
    const qreal margin = _size * 0.14;
    if (!_mark.isNull())
        painter.drawPixmap(box.adjusted(margin, margin, -margin, -margin), _mark, QRectF(_mark.rect()));

    if (!_nameShown)
        return;
    // setOnDark forces the light colours even in a light theme.
    const bool dark = _onDark || isDarkTheme();
    const QFont font = nameFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const qreal x = _size + _size * 0.25;
    // This baseline centres the text's ascent and descent vertically in the widget.
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
    painter.setPen(dark ? QColor(Qt::white) : QColor::fromRgb(0xFF0C283A));
    painter.drawText(QPointF(x, baseline), kVelm);
    painter.setPen(dark ? QColor::fromRgb(BrandColors::lightBlue) : QColor::fromRgb(0xFF244B63));
    painter.drawText(QPointF(x + metrics.horizontalAdvance(kVelm), baseline), kOra);
}

} // namespace velmora
