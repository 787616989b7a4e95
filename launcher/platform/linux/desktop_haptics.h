#pragma once

#include "platform/platform.h"

namespace velmora::platform_linux {

// Linux desktops give no touch feedback: every request is dropped.
class DesktopHaptics final : public platform::Haptics {
public:
    void selectionClick() override {}
    void heavyImpact() override {}
    void vibrate() override {}
};

} // namespace velmora::platform_linux
