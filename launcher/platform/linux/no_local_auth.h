#pragma once

#include "platform/platform.h"

namespace velmora::platform_linux {

// Linux has no per-user counterpart of Windows Hello that an unprivileged
// desktop program can ask (polkit checks an administrator, not the member
// at the till), so local verification is not offered: AppState.lockAvailable
// is false and the app lock cannot be switched on.
class NoLocalAuth final : public platform::LocalAuth {
public:
    QCoro::Task<std::optional<bool>> isSupported() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};

} // namespace velmora::platform_linux
