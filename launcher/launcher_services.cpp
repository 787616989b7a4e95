#include "launcher_services.h"

#include "platform/linux/desktop_url_opener.h"
#include "platform/linux/system_tray.h"
#include "platform/linux/widget_file_dialogs.h"
#include "platform/linux/widget_window_control.h"

#ifdef Q_OS_WIN
#include "launcher_config.h"
#include "platform/windows/consent_local_auth.h"
#include "platform/windows/desktop_haptics.h"
#include "platform/windows/execution_state_wake_lock.h"
#include "platform/windows/registry_appearance.h"
#include "platform/windows/run_key_autostart.h"
#include "platform/windows/toast_notifications.h"
#else
#include "platform/linux/desktop_haptics.h"
#include "module_services.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/screen_saver_wake_lock.h"
#include "platform/linux/xdg_autostart.h"
#endif

#include <QDir>

namespace velmora::launcher {

LauncherServices::LauncherServices(QWidget *window, const QString &dataDir)
{
    // Secure storage, speech, the tray, links and the window work the same
    // on both systems (through Qt and QtKeychain). On Linux the secure store,
    // speech, local verification and notifications come from the platform
    // module at their first use, with the libraries they need.
    _files = std::make_unique<platform_linux::WidgetFileDialogs>();
#ifdef Q_OS_WIN
    _store = std::make_unique<platform_linux::KeychainStore>();
    _speech = std::make_unique<platform_linux::TtsSpeech>();
    _auth = std::make_unique<platform_windows::ConsentLocalAuth>(window);
#else
    _module = std::make_unique<PlatformModule>(QDir(dataDir).filePath(PlatformModule::fileName()));
    _store = std::make_unique<ModuleStore>(*_module);
    _speech = std::make_unique<ModuleSpeech>(*_module);
    _auth = std::make_unique<ModuleAuth>(*_module);
#endif
    _tray = std::make_unique<platform_linux::SystemTray>();
    _urls = std::make_unique<platform_linux::DesktopUrlOpener>();
    _window = std::make_unique<platform_linux::WidgetWindowControl>(window);
#ifdef Q_OS_WIN
    // The notifications carry no icon of their own.
    Q_UNUSED(dataDir);
    _notifications = std::make_unique<platform_windows::ToastNotifications>(
        QString(), QString::fromWCharArray(kToastActivatorId));
    _wakeLock = std::make_unique<platform_windows::ExecutionStateWakeLock>();
    _autostart = std::make_unique<platform_windows::RunKeyAutostart>();
    _appearance = std::make_unique<platform_windows::RegistryAppearance>();
    _haptics = std::make_unique<platform_windows::DesktopHaptics>();
#else
    _notifications = std::make_unique<ModuleNotifications>(*_module);
    _wakeLock = std::make_unique<platform_linux::ScreenSaverWakeLock>();
    _autostart = std::make_unique<platform_linux::XdgAutostart>();
    auto portal = std::make_unique<platform_linux::PortalAppearance>();
    _portal = portal.get();
    _appearance = std::move(portal);
    _haptics = std::make_unique<platform_linux::DesktopHaptics>();
#endif

    _services.window = _window.get();
    _services.tray = _tray.get();
    _services.store = _store.get();
    _services.speech = _speech.get();
    _services.auth = _auth.get();
    _services.urls = _urls.get();
    _services.files = _files.get();
    _services.notifications = _notifications.get();
    _services.wakeLock = _wakeLock.get();
    _services.autostart = _autostart.get();
    _services.appearance = _appearance.get();
    _services.haptics = _haptics.get();
}

bool LauncherServices::notificationClicked(const QString &launch)
{
#ifdef Q_OS_WIN
    // The notifications made above are always toasts here.
    static_cast<platform_windows::ToastNotifications *>(_notifications.get())->activated(launch);
    return true;
#else
    // Desktop notifications on Linux report their own clicks.
    Q_UNUSED(launch);
    return false;
#endif
}

void LauncherServices::firstFrameShown()
{
#ifndef Q_OS_WIN
    _portal->follow();
#endif
}

LauncherServices::~LauncherServices()
{
    // Reverse order of making, stated rather than left to member order.
    _haptics.reset();
    _appearance.reset();
    _autostart.reset();
    _wakeLock.reset();
    _notifications.reset();
    _window.reset();
    _urls.reset();
    _tray.reset();
    _auth.reset();
    _speech.reset();
    _store.reset();
    _files.reset();
#ifndef Q_OS_WIN
    _module.reset();
#endif
}

} // namespace velmora::launcher
