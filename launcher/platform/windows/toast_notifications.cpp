/*
 * Adapts windows::ToastNotifier to platform::Notifications: show turns a note into toast XML whose
 * launch arguments encode its payload, and removeAll clears the app's toasts. A click reported on
 * a system thread is queued onto the context object's thread and enters activated, which hands it
 * to ToastClicks; ToastClicks calls the callback set in init, which decodes the payload.
 */
#include "platform/windows/toast_notifications.h"

#include "platform/windows/process_setup.h"
#include "platform/windows/toast_notifier.h"
#include "platform/windows/toast_xml.h"

#include <QMetaObject>

namespace velmora::platform_windows {

namespace {

// Any non-negative HRESULT counts as success; a failure's text shows the code as eight hex digits,
// so -2147024809 becomes "(0x80070057)".
platform::Status fromResult(long result, const char *what)
{
    if (result >= 0)
        return platform::Status::success();
    return platform::Status::failure(QStringLiteral("%1 (0x%2)")
                                         .arg(QLatin1String(what))
                                         .arg(static_cast<quint32>(result), 8, 16, QLatin1Char('0')));
}

} // namespace

ToastNotifications::ToastNotifications(QString iconPath, QString activatorId)
    : _iconPath(std::move(iconPath)), _activatorId(std::move(activatorId))
{
}

ToastNotifications::~ToastNotifications()
{
    _notifier.reset();
}

QString ToastNotifications::launchFor(const std::optional<QString> &payload)
{
    // A payload of "note" gives "pnote", which payloadOf turns back into "note"; no payload gives
    // "n", which payloadOf maps to nothing, as it does any text not starting with 'p'.
    return payload ? QStringLiteral("p") + *payload : QStringLiteral("n");
}

std::optional<QString> ToastNotifications::payloadOf(const QString &launch)
{
    if (launch.startsWith(QLatin1Char('p')))
        return launch.mid(1);
    return std::nullopt;
}

QCoro::Task<platform::Status> ToastNotifications::init(std::function<void(std::optional<QString> payload)> onClick)
{
    _clicks.setCallback([onClick = std::move(onClick)](const QString &launch) { onClick(payloadOf(launch)); });
    QObject *context = _context.get();
    _notifier = std::make_unique<windows::ToastNotifier>(
        std::wstring(windows::kAppUserModelId), [this, context](const std::wstring &arguments) {
            // On Windows' thread: only hand over. The notifier's lock keeps
            // this object and the context alive until the call returns.
            const QString launch = QString::fromStdWString(arguments);
            QMetaObject::invokeMethod(
                context, [this, launch] { activated(launch); }, Qt::QueuedConnection);
        });
    // An activatorId that does not parse gives nothing here, and Init then writes no activator
    // entry.
    co_return fromResult(_notifier->Init(L"Velmora", _iconPath.toStdWString(),
                                         windows::ParseClassId(_activatorId.toStdWString())),
                         "notifications not ready");
}

QCoro::Task<platform::Status> ToastNotifications::show(platform::DesktopNotification note)
{
    // show fails before init; removeAll succeeds, as nothing can have been shown.
    if (!_notifier)
        co_return platform::Status::failure(QStringLiteral("notifications not initialised"));
    const std::wstring xml = windows::BuildToastXml(note.title.toStdWString(), note.text.toStdWString(),
                                                    launchFor(note.payload).toStdWString());
    co_return fromResult(_notifier->Show(xml), "notification not shown");
}

QCoro::Task<platform::Status> ToastNotifications::removeAll()
{
    if (!_notifier)
        co_return platform::Status::success();
    co_return fromResult(_notifier->ClearAll(), "notifications not removed");
}

void ToastNotifications::activated(const QString &launch)
{
    _clicks.arrive(launch);
}

} // namespace velmora::platform_windows
