#pragma once

#include <QString>

class QWidget;

namespace velmora {

// The id newScreen made `screen` for; empty for any other widget.
QString screenIdOf(const QWidget *screen);

} // namespace velmora
