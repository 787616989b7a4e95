/*
 * Connects one D-Bus signal to the deliver slot and remembers the match, so that the destructor
 * removes exactly that subscription.
 */
#include "platform/linux/dbus_signal_relay.h"

namespace velmora::platform_linux {

DbusSignalRelay::~DbusSignalRelay()
{
    // disconnect needs the same service, path, interface, name and slot that were given to
    // connect.
    if (_following)
        _bus.disconnect(_service, _path, _interface, _name, this, SLOT(deliver(QDBusMessage)));
}

bool DbusSignalRelay::follow(QDBusConnection bus, const QString &service, const QString &path,
                             const QString &interface, const QString &name)
{
    // A second call keeps the first subscription, even when its arguments differ.
    if (_following)
        return true;
    if (!bus.connect(service, path, interface, name, this, SLOT(deliver(QDBusMessage))))
        return false;
    _bus = bus;
    _service = service;
    _path = path;
    _interface = interface;
    _name = name;
    _following = true;
    return true;
}

void DbusSignalRelay::deliver(const QDBusMessage &message)
{
    if (_handler)
        _handler(message);
}

} // namespace velmora::platform_linux
