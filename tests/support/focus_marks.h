#pragma once

// Finding the focus mark in pictures of a widget: the pixels in the theme's
// primary colour that a picture taken with the focus shows and one taken
// without it does not.

#include <QImage>
#include <QRect>

class QWidget;

namespace velmora::test {

// A picture of `widget` as it is painted now, at one pixel a point.
QImage pictureOf(QWidget *widget);

// The pixels inside `area` (all of the pictures when empty) that show the
// primary colour in `focused` and something else in `plain`.
int markPixels(const QImage &focused, const QImage &plain, const QRect &area = {});

// Those pixels outside `area`.
int markPixelsOutside(const QImage &focused, const QImage &plain, const QRect &area);

// A picture of `widget` as its window shows it now, over what lies under it.
QImage shownPicture(QWidget *widget);

// The pixels inside `area` (all of the pictures when empty) whose colour
// `focused` changes plainly from `plain`: by 150 at least over the three
// channels (a light tint or the style's faint box changes none).
int plainlyChanged(const QImage &focused, const QImage &plain, const QRect &area = {});

// Whether `focused` shows a mark round `area`: along each of its four sides,
// within 24 pixels of the edge (a card may lie a little inside its row), as
// many marked pixels at least as the side is long (the mark is 2 deep).
bool ringsArea(const QImage &focused, const QImage &plain, const QRect &area);

} // namespace velmora::test
