#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace velmora {

// The mark of the keyboard focus on what the app paints itself (a list's
// row or card, a row's own button) and on cards made of widgets: the
// focused field's outline in the theme's primary colour, 2 pixels wide, just
// inside `box`, its corners rounded by `radius`; in `colour` instead where
// the primary colour is the fill under it.
void paintFocusMark(QPainter *painter, const QRectF &box, qreal radius, const QColor &colour = {});

// Shows the focus mark over `widget` (a card or a row of a list made of
// widgets, a segment) whenever it has the keyboard focus, painted over its
// own painting (its children, kept clear of its edges, lie over it), `inset`
// inside its edges and its corners rounded by `radius`; on a checked button
// (a chosen segment), a filled one and the floating action button, filled in
// the primary colour, it is drawn in the colour on that fill, and in `colour`
// where one is given.
// The mark takes no clicks.
void markFocus(QWidget *widget, qreal radius, int inset = 0, const QColor &colour = {});

} // namespace velmora
