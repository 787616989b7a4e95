#pragma once

#include <QString>

class QScrollArea;

namespace velmora {

// The scrolling body of a page: frameless, its content as wide as the page
// (no sideways scrolling), taller content scrolling down.
QScrollArea *newPageScroll(const QString &objectName);

} // namespace velmora
