#pragma once

class QWidget;

namespace velmora {

// Whether `widget` is, or lies inside, a page that a navigator let go of
// (popped, replaced, or dropped by the root switch at sign-out and lock): it
// is deleted from the event loop, and acts no more until then.
bool isReleased(const QWidget *widget);

// Marks `widget` as let go of ahead of its navigator (a sign-out under way):
// what it and its pages await ends as if they were gone.
void markReleased(QWidget *widget);

} // namespace velmora
