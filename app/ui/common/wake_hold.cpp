/*
 * One counter is shared by every hold: the hold that raises it from zero enables the platform wake
 * lock, and the one that returns it to zero disables it.
 */
#include "ui/common/wake_hold.h"

#include "ui/common/services.h"

namespace velmora {

namespace {

int held = 0;

} // namespace

WakeHold::WakeHold()
{
    if (held++ == 0) {
        if (platform::WakeLock *lock = services().wakeLock)
            lock->enable();
    }
}

WakeHold::~WakeHold()
{
    if (--held == 0) {
        if (platform::WakeLock *lock = services().wakeLock)
            lock->disable();
    }
}

int WakeHold::count()
{
    return held;
}

} // namespace velmora
