/*
 * Puts a tray icon with a context menu on QSystemTrayIcon and hands the user's clicks and menu
 * choices to the listener from setListener(). The icon and its menu are made together by make(),
 * on the first call that needs either, so `_menu` is set whenever `_icon` is. Icon activations and
 * menu actions go through post(), which queues each listener call on the event loop. show() checks
 * the image first, and setMenu() rebuilds the whole menu from a list of items.
 */
#include "platform/linux/system_tray.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace velmora::platform_linux {

using platform::Status;

SystemTray::SystemTray() = default;

SystemTray::~SystemTray()
{
    if (_icon)
        _icon->hide();
}

void SystemTray::make()
{
    // Repeated calls keep the icon, the menu and the one connection that were made first.
    if (_icon)
        return;
    _menu = std::make_unique<QMenu>();
    _icon = std::make_unique<QSystemTrayIcon>();
    // Kept by this object: the icon does not own its menu. Qt exports the
    // menu as it changes, so setMenu() only rebuilds its actions.
    _icon->setContextMenu(_menu.get());
    QObject::connect(_icon.get(), &QSystemTrayIcon::activated, _icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             post([this] {
                                 // The listener is copied before it is called, so a setListener()
                                 // made inside it does not destroy the function while it runs.
                                 if (const auto onEvent = _onEvent)
                                     onEvent(Event::LeftPress);
                             });
                         else if (reason == QSystemTrayIcon::Context)
                             post([this] {
                                 if (const auto onEvent = _onEvent)
                                     onEvent(Event::RightPress);
                             });
                         // A double click also brings a Trigger first; the
                         // middle button means nothing here.
                     });
}

QSystemTrayIcon *SystemTray::icon()
{
    make();
    return _icon.get();
}

QMenu *SystemTray::menu()
{
    make();
    return _menu.get();
}

void SystemTray::post(std::function<void()> call)
{
    // Queued on the icon: dropped when this object goes first.
    QMetaObject::invokeMethod(_icon.get(), std::move(call), Qt::QueuedConnection);
}

void SystemTray::setListener(std::function<void(Event)> onEvent, std::function<void(QString key)> onItem)
{
    _onEvent = std::move(onEvent);
    _onItem = std::move(onItem);
}

Status SystemTray::show(const QString &iconPath, const QString &tooltip)
{
    const QIcon icon(iconPath);
    // Checked before make(), so a bad path fails without making the icon and waiting for the
    // session bus.
    if (!QFileInfo(iconPath).isFile() || icon.isNull() || icon.availableSizes().isEmpty())
        return Status::failure(QStringLiteral("tray icon not readable: ") + iconPath);
    make();
    _icon->setIcon(icon);
    _icon->setToolTip(tooltip);
    // The icon and tooltip are already set here, so a later show() once a tray exists still has
    // them.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return Status::failure(QStringLiteral("the desktop has no system tray"));
    _icon->show();
    return Status::success();
}

Status SystemTray::setMenu(const std::vector<platform::TrayItem> &items)
{
    make();
    _menu->clear();
    for (const platform::TrayItem &item : items) {
        // An item with an empty key becomes a separator, whatever its label.
        if (item.key.isEmpty()) {
            _menu->addSeparator();
            continue;
        }
        QAction *action = _menu->addAction(item.label);
        // Copied, since the lambda outlives `items`.
        const QString key = item.key;
        QObject::connect(action, &QAction::triggered, _icon.get(), [this, key] {
            post([this, key] {
                if (const auto onItem = _onItem)
                    onItem(key);
            });
        });
    }
    return Status::success();
}

void SystemTray::popUpMenu()
{
    // Open already when the icon opened it itself for the same click.
    if (!_menu || _menu->isEmpty() || _menu->isVisible())
        return;
    _menu->popup(QCursor::pos());
    _menu->activateWindow();
}

Status SystemTray::remove()
{
    // With nothing made yet there is nothing to hide; otherwise both are only hidden, so show()
    // can bring the icon back.
    if (!_icon)
        return Status::success();
    _menu->hide();
    _icon->hide();
    return Status::success();
}

} // namespace velmora::platform_linux
