#pragma once

#include "platform/platform.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace velmora::platform_linux {

// The tray icon on QSystemTrayIcon (a StatusNotifierItem on the session bus,
// else the XEmbed tray). The menu is not handed to the icon as its context
// menu: with one, the desktop would open it by itself on a right click and
// the app would not hear the press. Instead a right click reaches the
// listener as RightPress and popUpMenu() opens the menu at the mouse pointer.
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

    // For tests: the icon and the menu.
    QSystemTrayIcon *icon() const { return _icon.get(); }
    QMenu *menu() const { return _menu.get(); }

private:
    void post(std::function<void()> call);

    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _icon;
    std::function<void(Event)> _onEvent;
    std::function<void(QString)> _onItem;
};

} // namespace velmora::platform_linux
