#pragma once

#include "platform/platform.h"

#include <memory>

class QWidget;

namespace velmora::platform_linux {
class PortalAppearance;
}

namespace velmora::launcher {

class PlatformModule;

// The platform services that the launcher hands to the app, for its one
// main window. Making them connects to no bus and loads no library: each
// service does that at its first use (on Linux the secure store, speech,
// local verification and notifications are made then, from the platform
// module). Made (after the QApplication) in the order in which the native
// plug-ins are registered: file selection, secure store, speech,
// local verification, tray, URL opening, window control; then the
// facilities that are not plug-ins: notifications, wake lock, start at
// sign-in, appearance and haptics. Destroyed in the reverse order, after the app's
// shutdown has returned and before the window goes.
class LauncherServices {
public:
    // `dataDir` is the folder beside the program that holds the app.
    LauncherServices(QWidget *window, const QString &dataDir);
    ~LauncherServices();
    LauncherServices(const LauncherServices &) = delete;
    LauncherServices &operator=(const LauncherServices &) = delete;

    // Stays valid, with every pointer set, as long as this object.
    const platform::PlatformServices &services() const { return _services; }

    // A click on one of the app's notifications that the launcher was told
    // of (by the toast activator or another copy), with the clicked toast's
    // launch arguments; true when the notifications took it (on Windows).
    bool notificationClicked(const QString &launch);

    // Once the window's first frame is out: starts what a service does by
    // itself (on Linux, reading the desktop's light or dark preference).
    void firstFrameShown();

    // Linux: the platform module, for tests and the benchmark.
#ifndef Q_OS_WIN
    const PlatformModule &module() const { return *_module; }
#endif

private:
#ifndef Q_OS_WIN
    std::unique_ptr<PlatformModule> _module; // outlives the services it made
#endif
    std::unique_ptr<platform::FileDialogs> _files;
    std::unique_ptr<platform::SecureStore> _store;
    std::unique_ptr<platform::Speech> _speech;
    std::unique_ptr<platform::LocalAuth> _auth;
    std::unique_ptr<platform::Tray> _tray;
    std::unique_ptr<platform::UrlOpener> _urls;
    std::unique_ptr<platform::WindowControl> _window;
    std::unique_ptr<platform::Notifications> _notifications;
    std::unique_ptr<platform::WakeLock> _wakeLock;
    std::unique_ptr<platform::Autostart> _autostart;
    std::unique_ptr<platform::Appearance> _appearance;
    std::unique_ptr<platform::Haptics> _haptics;
    platform::PlatformServices _services;
#ifndef Q_OS_WIN
    platform_linux::PortalAppearance *_portal = nullptr;
#endif
};

} // namespace velmora::launcher
