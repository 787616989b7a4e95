#pragma once

#include "platform/platform.h"
#include "platform/windows/toast_clicks.h"

#include <QObject>

#include <memory>

namespace velmora::windows {
class ToastNotifier;
}

namespace velmora::platform_windows {

// Notifications as Windows toasts under the app user model id
// "Orvanest.Velmora" with the app name "Velmora" and the toast activator's
// class id `activatorId`. A toast carries its payload in its launch arguments
// ("p" and the payload, or "n" for none); a click on one reaches the click
// callback on the UI thread, through ToastClicks, whether the toast's own
// handler reports it or the launcher (activated()).
class ToastNotifications final : public platform::Notifications {
public:
    ToastNotifications(QString iconPath, QString activatorId);
    ~ToastNotifications() override;

    QCoro::Task<platform::Status> init(std::function<void(std::optional<QString> payload)> onClick) override;
    QCoro::Task<platform::Status> show(platform::DesktopNotification note) override;
    QCoro::Task<platform::Status> removeAll() override;

    // The launch arguments for a payload, and back.
    static QString launchFor(const std::optional<QString> &payload);
    static std::optional<QString> payloadOf(const QString &launch);

    // A click reported by the toast's own handler, the toast activator or
    // another copy, with the clicked toast's launch arguments; UI thread.
    void activated(const QString &launch);

private:
    QString _iconPath;
    QString _activatorId;
    ToastClicks _clicks;
    // Clicks arrive on a thread of the system's and are passed on from the
    // event loop through this object. The notifier is declared after it, so
    // it goes first and no click is handed over once the context is gone.
    std::unique_ptr<QObject> _context = std::make_unique<QObject>();
    std::unique_ptr<windows::ToastNotifier> _notifier;
};

} // namespace velmora::platform_windows
