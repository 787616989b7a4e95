#pragma once

namespace velmora {

// Keeps the screen awake while at least one hold lives: the first hold turns
// the platform's wake lock on and the last one to go turns it off, so a
// screen closed over another that keeps it awake leaves it on. The
// platform's failures are ignored.
class WakeHold {
public:
    WakeHold();
    ~WakeHold();
    WakeHold(const WakeHold &) = delete;
    WakeHold &operator=(const WakeHold &) = delete;

    // How many holds live now.
    static int count();
};

} // namespace velmora
