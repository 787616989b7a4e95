#pragma once

// Helpers shared by the tests of the Linux platform layer.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace velmora::test::linux_platform {

// A task started now whose result is read later; the tests inspect a task in
// flight (queued speech, an open dialog) without blocking on it.
template <typename T>
class Running {
public:
    explicit Running(QCoro::Task<T> task) : _state(std::make_shared<State>()) { run(std::move(task), _state); }

    bool isDone() const { return _state->value.has_value(); }
    const T &value() const { return *_state->value; }

    // Runs the event loop until the task ends or the time is up; false on time-out.
    bool wait(int ms = 10000) const
    {
        const QDeadlineTimer deadline(ms);
        while (!isDone() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return isDone();
    }

private:
    struct State {
        std::optional<T> value;
    };

    // The frame holds the state, so a task that outlives the test object
    // writes into memory that is still there.
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        state->value = co_await std::move(task);
    }

    std::shared_ptr<State> _state;
};

// Waits for the task for at most `ms` milliseconds (absent on time-out), so
// that a missing service fails the case instead of hanging the suite.
template <typename T>
std::optional<T> awaitWithin(QCoro::Task<T> task, int ms = 10000)
{
    Running<T> running(std::move(task));
    if (!running.wait(ms))
        return std::nullopt;
    return running.value();
}

inline bool hasSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && QDBusConnection::sessionBus().isConnected();
}

inline bool nameIsOwned(const QString &name)
{
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(name).value();
}

// A folder for the case's files: below VELMORA_TEST_TMP when the suite gives one.
inline QString tempBase()
{
    const QString base = qEnvironmentVariable("VELMORA_TEST_TMP");
    if (base.isEmpty())
        return QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

} // namespace velmora::test::linux_platform
