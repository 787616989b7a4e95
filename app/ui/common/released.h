#pragma once

class QWidget;

namespace velmora {

// Whether `widget` is, or lies inside, a page that a navigator let go of
// (popped, replaced, or dropped by the root switch at sign-out and lock): it
// is deleted from the event loop, and acts no more until then.
bool isReleased(const QWidget *widget);

} // namespace velmora
