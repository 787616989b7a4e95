#pragma once

#include <QString>

class QScrollArea;

namespace velmora {

// The scrolling body of a page: frameless, its content as wide as the page
// (no sideways scrolling), taller content scrolling down. It follows the
// focus that Tab moves, not a focus that moves on because its control was
// disabled. Tab stops on the page itself only while nothing in it takes
// the focus.
QScrollArea *newPageScroll(const QString &objectName);

} // namespace velmora
