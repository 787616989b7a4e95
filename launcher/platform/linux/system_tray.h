#pragma once

#include "platform/platform.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace velmora::platform_linux {

// The tray icon on QSystemTrayIcon (a StatusNotifierItem on the session bus,
// else the XEmbed tray). The menu is the icon's own context menu, so that a
// StatusNotifierItem host opens it where the desktop puts its menus (and
// Qt's XEmbed icon opens it by itself on a right click). A right click that
// the host hands back instead (a ContextMenu call) reaches the listener as
// RightPress, and popUpMenu() opens the menu at the mouse pointer unless it
// is open already.
// The icon and its menu are made at the first call that needs them: making
// the icon asks the desktop over D-Bus whether it has a tray host, which
// waits for the session bus.
// Listener calls are made from the event loop, never from inside a menu's or
// the icon's own signal, so a listener may rebuild the menu or remove the icon.
class SystemTray final : public platform::Tray {
public:
    SystemTray();
    ~SystemTray() override;

    void setListener(std::function<void(Event)> onEvent, std::function<void(QString key)> onItem) override;
    platform::Status show(const QString &iconPath, const QString &tooltip) override;
    platform::Status setMenu(const std::vector<platform::TrayItem> &items) override;
    void popUpMenu() override;
    platform::Status remove() override;

    // For tests: the icon and the menu (made now, if they were not yet).
    QSystemTrayIcon *icon();
    QMenu *menu();

private:
    void make();
    void post(std::function<void()> call);

    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _icon;
    std::function<void(Event)> _onEvent;
    std::function<void(QString)> _onItem;
};

} // namespace velmora::platform_linux
