#pragma once

// Plain C++; no Qt, no Win32.

#include "platform/haptics.h"

namespace velmora::platform_windows {

// Windows desktops give no touch feedback: every request is dropped.
class DesktopHaptics final : public platform::Haptics {
public:
    void selectionClick() override;
    void heavyImpact() override;
    void vibrate() override;
};

} // namespace velmora::platform_windows
