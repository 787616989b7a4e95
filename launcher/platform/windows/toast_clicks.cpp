#include "platform/windows/toast_clicks.h"

#include "platform/windows/toast_activation.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace velmora::platform_windows {

ToastClicks::ToastClicks(std::chrono::milliseconds echo)
    : _echo(echo), _context(std::make_unique<QObject>())
{
}

ToastClicks::~ToastClicks() = default;

void ToastClicks::setCallback(std::function<void(const QString &launch)> callback)
{
    _callback = std::move(callback);
    if (!_waiting || !_callback)
        return;
    // Not from inside the app's own call that set the callback.
    QTimer::singleShot(0, _context.get(), [this] {
        if (_waiting && _callback)
            handOver(*std::exchange(_waiting, std::nullopt));
    });
}

void ToastClicks::arrive(const QString &launch)
{
    if (!windows::IsToastLaunch(launch.toStdWString()))
        return;
    if (!_callback) {
        _waiting = launch;
        return;
    }
    if (launch == _last && _sinceLast.isValid() && _sinceLast.elapsed() < _echo.count())
        return;
    handOver(launch);
}

void ToastClicks::handOver(const QString &launch)
{
    _last = launch;
    _sinceLast.start();
    // A copy: the callback may set another one while it runs.
    if (const auto callback = _callback)
        callback(launch);
}

} // namespace velmora::platform_windows
