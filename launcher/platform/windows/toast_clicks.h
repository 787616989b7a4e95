#pragma once

// Qt, no Win32 (also built and tested off Windows).

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace velmora::platform_windows {

// The clicks on the app's Windows notifications on their way to the app's
// click callback, from wherever Windows reports them (the toast's own
// handler, the toast activator, a copy started for the click). Only a
// toast's launch arguments pass (windows::IsToastLaunch). A click that comes
// before the app has set its callback waits for it, the latest one only
// (every click leads to the same place), and is handed over from the event
// loop once the callback is set. Windows may report one click both to the
// toast's handler and to the activator: the same launch arguments again
// within `echo` of the last click handed over are dropped. UI thread only.
class ToastClicks {
public:
    explicit ToastClicks(std::chrono::milliseconds echo = std::chrono::seconds(1));
    ~ToastClicks();
    ToastClicks(const ToastClicks &) = delete;
    ToastClicks &operator=(const ToastClicks &) = delete;

    void setCallback(std::function<void(const QString &launch)> callback);
    void arrive(const QString &launch);

private:
    void handOver(const QString &launch);

    std::chrono::milliseconds _echo;
    std::function<void(const QString &)> _callback;
    std::optional<QString> _waiting;
    QString _last;
    QElapsedTimer _sinceLast;
    // The waiting click's hand-over from the event loop goes with this object.
    std::unique_ptr<QObject> _context;
};

} // namespace velmora::platform_windows
