/*
 * Takes pictures of a widget and compares one taken while the widget has focus with one taken
 * without it. pictureOf renders the widget alone, while shownPicture crops the window's own grab,
 * so it includes whatever lies under the widget. Pixels count as marked when they lie near the
 * theme's primary colour in the focused picture and differ from the plain one. markPixels,
 * markPixelsOutside and ringsArea count marked pixels inside an area, outside it, or along each of
 * its sides. plainlyChanged counts any strong colour change.
 */
#include "support/focus_marks.h"

#include "ui/common/theme.h"

#include <QPixmap>
#include <QWidget>

namespace velmora::test {

namespace {

bool isPrimary(QRgb pixel)
{
    // The distance is the sum of the three channel differences, and it must stay under 30. For
    // example, a primary of (0,120,215) against a pixel of (10,125,220) gives 10+5+5=20, which
    // matches.
    const QColor primary = currentColors().primary;
    return qAbs(qRed(pixel) - primary.red()) + qAbs(qGreen(pixel) - primary.green())
               + qAbs(qBlue(pixel) - primary.blue())
           < 30;
}

bool marked(const QImage &focused, const QImage &plain, int x, int y)
{
    const QRgb on = focused.pixel(x, y);
    // A pixel beyond the plain picture's size counts as changed, so the part of a larger focused
    // picture that the plain one lacks can still be marked.
    return isPrimary(on) && (x >= plain.width() || y >= plain.height() || plain.pixel(x, y) != on);
}

// The marked pixels of `band` of the pictures.
int count(const QImage &focused, const QImage &plain, const QRect &band)
{
    // The band is clipped to the focused picture, so a band that runs past an edge only counts the
    // pixels that exist.
    const QRect within = band & focused.rect();
    int out = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            out += marked(focused, plain, x, y) ? 1 : 0;
    return out;
}

} // namespace

QImage pictureOf(QWidget *widget)
{
    QPixmap picture(widget->size());
    // One device pixel per point, with a transparent start, so both pictures have the same size
    // whatever the screen scale is.
    picture.setDevicePixelRatio(1);
    picture.fill(Qt::transparent);
    widget->render(&picture);
    return picture.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage shownPicture(QWidget *widget)
{
    QWidget *window = widget->window();
    const QImage out = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    // grab() can return device pixels on a scaled screen. Scaling back to the widget's size in
    // points lets the result be compared with pictureOf.
    return out.scaled(widget->size()).convertToFormat(QImage::Format_RGB32);
}

int plainlyChanged(const QImage &focused, const QImage &plain, const QRect &area)
{
    int out = 0;
    // An empty area means the whole picture. Intersecting with both pictures keeps every pixel()
    // call in range.
    const QRect within = (area.isEmpty() ? focused.rect() : area) & focused.rect() & plain.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb a = focused.pixel(x, y);
            const QRgb b = plain.pixel(x, y);
            out += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) >= 150 ? 1 : 0;
        }
    return out;
}

int markPixels(const QImage &focused, const QImage &plain, const QRect &area)
{
    return count(focused, plain, area.isEmpty() ? focused.rect() : area);
}

int markPixelsOutside(const QImage &focused, const QImage &plain, const QRect &area)
{
    // Everything marked, minus what is marked inside the area.
    return markPixels(focused, plain) - markPixels(focused, plain, area);
}

bool ringsArea(const QImage &focused, const QImage &plain, const QRect &area)
{
    constexpr int depth = 24;
    // Each side's band, its corners left out (they are rounded).
    const int across = area.width() - 2 * 20;
    const int down = area.height() - 2 * 20;
    // A side whose trimmed length is zero or less, for an area 40 or less across that way, passes
    // without checking.
    const auto side = [&](const QRect &band, int length) { return length <= 0 || count(focused, plain, band) >= length; };
    return side(QRect(area.left() + 20, area.top(), across, depth), across)
           && side(QRect(area.left() + 20, area.bottom() - depth + 1, across, depth), across)
           && side(QRect(area.left(), area.top() + 20, depth, down), down)
           && side(QRect(area.right() - depth + 1, area.top() + 20, depth, down), down);
}

} // namespace velmora::test
