#pragma once

#include "platform/platform.h"

#include <memory>

class QWidget;

namespace velmora::platform_linux {

class DbusNotifications;
class DesktopUrlOpener;
class KeychainStore;
class NoLocalAuth;
class PortalAppearance;
class ScreenSaverWakeLock;
class SystemTray;
class TtsSpeech;
class WidgetFileDialogs;
class WidgetWindowControl;
class XdgAutostart;

// All Linux platform services for one main window, made after the
// QApplication. The launcher keeps this object until the app's shutdown has
// returned and hands services() to the app's start().
class LinuxPlatform {
public:
    explicit LinuxPlatform(QWidget *window);
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform &) = delete;
    LinuxPlatform &operator=(const LinuxPlatform &) = delete;

    platform::PlatformServices services() const;

private:
    std::unique_ptr<WidgetWindowControl> _window;
    std::unique_ptr<SystemTray> _tray;
    std::unique_ptr<KeychainStore> _store;
    std::unique_ptr<TtsSpeech> _speech;
    std::unique_ptr<NoLocalAuth> _auth;
    std::unique_ptr<DesktopUrlOpener> _urls;
    std::unique_ptr<WidgetFileDialogs> _files;
    std::unique_ptr<DbusNotifications> _notifications;
    std::unique_ptr<ScreenSaverWakeLock> _wakeLock;
    std::unique_ptr<XdgAutostart> _autostart;
    std::unique_ptr<PortalAppearance> _appearance;
};

} // namespace velmora::platform_linux
