#pragma once

#include "platform/platform.h"

namespace velmora::platform_linux {

// Links go to the desktop's handler (xdg-open, the portal) through
// QDesktopServices. There is no in-app browser view on Linux: openInApp
// answers false and the app's helper falls back to the browser.
class DesktopUrlOpener final : public platform::UrlOpener {
public:
    QCoro::Task<bool> openExternal(QString url) override;
    QCoro::Task<bool> openInApp(QString url) override;
};

} // namespace velmora::platform_linux
