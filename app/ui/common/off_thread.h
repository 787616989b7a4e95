#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

namespace offthread {

// What the worker hands back: filled on the worker, read on the UI thread
// only after the event loop delivered it, so no lock is needed.
template <typename T>
struct Outcome {
    std::optional<T> value;
    bool done = false;
    std::coroutine_handle<> waiter;
};

// Resumes the waiting coroutine once the outcome arrived through the event loop.
template <typename T>
class Awaiter {
public:
    explicit Awaiter(std::shared_ptr<Outcome<T>> outcome) : _outcome(std::move(outcome)) {}
    ~Awaiter()
    {
        // Destroyed while suspended: the coroutine is going away.
        if (_outcome->waiter == _handle)
            _outcome->waiter = {};
    }
    bool await_ready() const noexcept { return _outcome->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept
    {
        _handle = handle;
        _outcome->waiter = handle;
    }
    void await_resume() noexcept { _handle = {}; }

private:
    std::shared_ptr<Outcome<T>> _outcome;
    std::coroutine_handle<> _handle;
};

// The watcher: a child of the context, so that the result of a context
// destroyed meanwhile is never handed over.
class Watcher : public QObject {
public:
    using QObject::QObject;
};

} // namespace offthread

// Runs `work` on a thread of the global pool and yields its value through the
// event loop; nothing when `context` was destroyed before the work ended.
// `work` owns copies of all it reads and touches no widget, no QPixmap and
// no QObject of the UI thread: QPainter on a QImage or a QPdfWriter, fonts
// and JSON values are fine. The worker is never cancelled; a late result is
// dropped.
template <typename T>
QCoro::Task<std::optional<T>> offThread(const QObject *context, std::function<T()> work)
{
    auto outcome = std::make_shared<offthread::Outcome<T>>();
    // A null context is a context already gone.
    QPointer<offthread::Watcher> watcher =
        context ? new offthread::Watcher(const_cast<QObject *>(context)) : nullptr;
    QThreadPool::globalInstance()->start([outcome, work = std::move(work)]() mutable {
        outcome->value.emplace(work());
        work = nullptr; // what it captured goes on this thread
        // The application lives as long as any screen that waits.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [outcome] {
                outcome->done = true;
                if (std::coroutine_handle<> waiter = std::exchange(outcome->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    });
    co_await offthread::Awaiter<T>(outcome);
    if (!watcher)
        co_return std::nullopt;
    delete watcher.data();
    co_return std::move(outcome->value);
}

// Waits for every work of offThread still running; for the app's shutdown,
// before the fonts and the application object go.
inline void waitOffThreadWork()
{
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace velmora
