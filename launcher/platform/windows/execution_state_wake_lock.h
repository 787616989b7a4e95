#pragma once

#include "platform/platform.h"

namespace velmora::platform_windows {

// The wake lock as the UI thread's execution state (display and system
// required while held). Released when this object goes.
class ExecutionStateWakeLock final : public platform::WakeLock {
public:
    ~ExecutionStateWakeLock() override;

    platform::Status enable() override;
    platform::Status disable() override;

private:
    bool _held = false;
};

} // namespace velmora::platform_windows
