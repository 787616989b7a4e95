/*
 * Each haptics request is accepted and has no effect, as every method is empty.
 */
#include "platform/windows/desktop_haptics.h"

namespace velmora::platform_windows {

void DesktopHaptics::selectionClick() {}

void DesktopHaptics::heavyImpact() {}

void DesktopHaptics::vibrate() {}

} // namespace velmora::platform_windows
