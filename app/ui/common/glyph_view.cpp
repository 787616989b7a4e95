/*
 * Draws one icon font glyph through paintIcon in a fixed square, in either a fixed colour or a
 * theme tone that is looked up again at each paint, so a toned glyph follows the theme on its next
 * repaint.
 */
#include "ui/common/glyph_view.h"

#include <QPainter>

namespace velmora {

GlyphView::GlyphView(QString name, int size, QColor color, QWidget *parent)
    : QWidget(parent), _name(std::move(name)), _size(size), _colour(color)
{
    setFixedSize(size, size);
    // Clicks and hovers pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GlyphView::GlyphView(QString name, int size, Tone tone, QWidget *parent)
    : QWidget(parent), _name(std::move(name)), _size(size), _colour(tone)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor GlyphView::color() const
{
    if (const QColor *fixed = std::get_if<QColor>(&_colour))
        return *fixed;
    return toneColor(std::get<Tone>(_colour));
}

void GlyphView::setColor(QColor color)
{
    // A fixed colour replaces any tone, so the glyph stops following the theme.
    _colour = color;
    update();
}

QSize GlyphView::sizeHint() const
{
    return QSize(_size, _size);
}

void GlyphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintIcon(&painter, rect(), _name, _size, color());
}

} // namespace velmora
