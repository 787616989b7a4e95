#pragma once

#include "platform/platform.h"

#include <QAbstractNativeEventFilter>

#include <memory>

namespace velmora::platform_windows {

// The system appearance from the Windows app theme ("AppsUseLightTheme").
// Windows announces a theme switch to every top-level window
// (WM_SETTINGCHANGE "ImmersiveColorSet", WM_DWMCOLORIZATIONCOLORCHANGED);
// when the value then differs from the last one read, the listener runs
// from the event loop.
class RegistryAppearance final : public platform::Appearance, private QAbstractNativeEventFilter {
public:
    RegistryAppearance();
    ~RegistryAppearance() override;

    std::optional<bool> prefersDark() override;
    void setListener(std::function<void()> onChange) override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    static std::optional<bool> readDark();

    std::optional<bool> _dark;
    std::function<void()> _onChange;
    std::unique_ptr<QObject> _context = std::make_unique<QObject>();
};

} // namespace velmora::platform_windows
