#pragma once

// Touch feedback. Free of Qt, so that the launcher's plain Windows code can
// implement it.

namespace velmora::platform {

// Desktops have no touch feedback: their back-ends do nothing.
class Haptics {
public:
    virtual ~Haptics() = default;
    // The light tick of a key pressed.
    virtual void selectionClick() = 0;
    // The strong knock of money received.
    virtual void heavyImpact() = 0;
    // The buzz of a refusal (a ticket not let in).
    virtual void vibrate() = 0;
};

} // namespace velmora::platform
