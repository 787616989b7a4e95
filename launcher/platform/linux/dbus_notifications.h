#pragma once

#include "platform/platform.h"

#include "platform/linux/lazy_bus.h"

#include <QDBusConnection>

#include <map>
#include <memory>

namespace velmora::platform_linux {

class DbusSignalRelay;

// Desktop notifications over org.freedesktop.Notifications (protocol
// version 1.2) on the session bus. Each shown
// notification has the one action "default" (a click on its body); a click
// on one of ours hands its payload to the click callback, signals about
// notifications of other programs are ignored. removeAll closes exactly the
// ones shown here that the server has not closed yet.
class DbusNotifications final : public platform::Notifications {
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

    explicit DbusNotifications(LazyBus bus = LazyBus::session());
    ~DbusNotifications() override;

    QCoro::Task<platform::Status> init(std::function<void(std::optional<QString> payload)> onClick) override;
    QCoro::Task<platform::Status> show(platform::DesktopNotification note) override;
    QCoro::Task<platform::Status> removeAll() override;

    // The body as sent: with the markup escaped (&, <, >) when the server
    // interprets markup, as is otherwise.
    static QString bodyText(const QString &text, bool markup);

private:
    struct Shown {
        int id = 0; // the app's own number
        std::optional<QString> payload;
    };

    void actionInvoked(const QDBusMessage &message);
    void notificationClosed(const QDBusMessage &message);

    LazyBus _bus;
    std::function<void(std::optional<QString>)> _onClick;
    std::unique_ptr<DbusSignalRelay> _actions;
    std::unique_ptr<DbusSignalRelay> _closed;
    std::map<quint32, Shown> _shown; // by the server's id, while open
    std::optional<bool> _markup;      // the server announced "body-markup"
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace velmora::platform_linux
