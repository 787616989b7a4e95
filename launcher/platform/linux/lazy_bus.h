#pragma once

#include <QDBusConnection>

#include <functional>
#include <optional>

namespace velmora::platform_linux {

// A D-Bus connection that is made at its first use, not with its owner:
// connecting to the session or system bus is a blocking hand-shake, which
// the platform services leave until a call needs the bus. Made from a
// connection (as tests do with their private buses), it is that connection.
class LazyBus {
public:
    LazyBus(QDBusConnection bus) : _bus(std::move(bus)) {}
    static LazyBus session() { return LazyBus([] { return QDBusConnection::sessionBus(); }); }
    static LazyBus system() { return LazyBus([] { return QDBusConnection::systemBus(); }); }

    // Connects on the first call.
    QDBusConnection &get()
    {
        if (!_bus)
            _bus = _connect();
        return *_bus;
    }
    QDBusConnection *operator->() { return &get(); }
    // Whether the connection has been asked for yet.
    bool made() const { return _bus.has_value(); }

private:
    explicit LazyBus(std::function<QDBusConnection()> connect) : _connect(std::move(connect)) {}

    std::function<QDBusConnection()> _connect;
    std::optional<QDBusConnection> _bus;
};

} // namespace velmora::platform_linux
