#pragma once

#include "platform/platform.h"

#include "platform/linux/lazy_bus.h"

#include <QDBusConnection>

#include <memory>
#include <optional>

class QObject;

namespace velmora::platform_linux {

// Keeps the screen on through org.freedesktop.ScreenSaver Inhibit and
// UnInhibit on the session bus. The calls never block the UI thread: enable()
// sends the request and answers at once, the cookie arrives later; a
// disable() that comes before the cookie releases the lock as soon as it
// arrives. A refusal from the service is written to the debug log
// ("WakeLock: not held (...)"). The lock is released when this object goes
// (and by the service when the program ends).
class ScreenSaverWakeLock final : public platform::WakeLock {
public:
    static constexpr const char *kService = "org.freedesktop.ScreenSaver";
    static constexpr const char *kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char *kInterface = "org.freedesktop.ScreenSaver";

    explicit ScreenSaverWakeLock(LazyBus bus = LazyBus::session(),
                                 QString reason = QStringLiteral("Showing incoming payments"));
    ~ScreenSaverWakeLock() override;

    platform::Status enable() override;
    platform::Status disable() override;

    // Whether the service has granted the lock (for tests and the log).
    bool isHeld() const { return _cookie.has_value(); }

private:
    void granted(quint32 cookie);
    void release(quint32 cookie);

    LazyBus _bus;
    QString _reason;
    std::unique_ptr<QObject> _context; // owns the watchers of pending calls
    std::optional<quint32> _cookie;
    bool _asking = false;  // an Inhibit is on its way
    bool _wanted = false;  // the app wants the lock now
};

} // namespace velmora::platform_linux
