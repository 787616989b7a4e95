#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace velmora::platform_linux {

// The X server time a startup id carries at its end ("…_TIME<ms>"), if any.
std::optional<quint32> startupTime(const QString &startupId);

// On Qt's X11 platform: puts the startup id on the window (_NET_STARTUP_ID)
// and asks the window manager to activate the window with the id's time
// (_NET_ACTIVE_WINDOW from an application), which is what lets a window
// manager that refuses focus stealing bring it forward. False on any other
// platform, for a window without a native window, or an id without a time.
bool activateWithStartupId(QWidget *window, const QString &startupId);

} // namespace velmora::platform_linux
