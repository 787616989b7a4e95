#include "platform/windows/desktop_haptics.h"

namespace velmora::platform_windows {

void DesktopHaptics::selectionClick() {}

void DesktopHaptics::heavyImpact() {}

} // namespace velmora::platform_windows
