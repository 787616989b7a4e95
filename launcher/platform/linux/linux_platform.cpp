/*
 * Builds one instance of each Linux platform service when the object is made, and hands them out
 * as plain pointers. services() fills a PlatformServices with non-owning views of the members, so
 * those pointers are valid only while this object lives. Each call returns the same instances.
 */
#include "platform/linux/linux_platform.h"

#include "platform/linux/dbus_notifications.h"
#include "platform/linux/desktop_url_opener.h"
#include "platform/linux/keychain_store.h"
#include "platform/linux/no_local_auth.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/screen_saver_wake_lock.h"
#include "platform/linux/system_tray.h"
#include "platform/linux/tts_speech.h"
#include "platform/linux/widget_file_dialogs.h"
#include "platform/linux/widget_window_control.h"
#include "platform/linux/xdg_autostart.h"

namespace velmora::platform_linux {

// Every service is made here at once, and only the window control gets the main window.
// PortalAppearance keeps its default session LazyBus, so making it here does not yet connect to
// the bus.
LinuxPlatform::LinuxPlatform(QWidget *window)
    : _window(std::make_unique<WidgetWindowControl>(window)),
      _tray(std::make_unique<SystemTray>()),
      _store(std::make_unique<KeychainStore>()),
      _speech(std::make_unique<TtsSpeech>()),
      _auth(std::make_unique<NoLocalAuth>()),
      _urls(std::make_unique<DesktopUrlOpener>()),
      _files(std::make_unique<WidgetFileDialogs>()),
      _notifications(std::make_unique<DbusNotifications>()),
      _wakeLock(std::make_unique<ScreenSaverWakeLock>()),
      _autostart(std::make_unique<XdgAutostart>()),
      _appearance(std::make_unique<PortalAppearance>())
{
}

// Defaulted here rather than in the header because the header only forward-declares the member
// types, and the unique_ptr deleters need them complete.
LinuxPlatform::~LinuxPlatform() = default;

platform::PlatformServices LinuxPlatform::services() const
{
    platform::PlatformServices services;
    services.window = _window.get();
    services.tray = _tray.get();
    services.store = _store.get();
    services.speech = _speech.get();
    services.auth = _auth.get();
    services.urls = _urls.get();
    services.files = _files.get();
    services.notifications = _notifications.get();
    services.wakeLock = _wakeLock.get();
    services.autostart = _autostart.get();
    services.appearance = _appearance.get();
    return services;
}

} // namespace velmora::platform_linux
