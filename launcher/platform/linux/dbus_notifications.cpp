/*
 * Shows desktop notifications through D-Bus calls on the session bus, and tracks its own
 * notifications by the server's id so that signals about clicks and closes can be matched to them.
 * init stores the click callback and subscribes to ActionInvoked and NotificationClosed through
 * relays; clicks reach the callback only after that. show asks for the server's capabilities until
 * it gets an answer, sends Notify, and records the returned id with the payload; removeAll closes
 * every recorded id at once. After each await that is followed by member access, a weak pointer to
 * _alive tells whether the object still exists.
 */
#include "platform/linux/dbus_notifications.h"

#include "platform/linux/dbus_signal_relay.h"

#include <QDBusPendingCall>
#include <QDebug>
#include <QVariantMap>
#include <qcoro/qcorodbus.h>

#include <vector>

namespace velmora::platform_linux {

using platform::Status;

namespace {

// A call with no reply within ten seconds ends with an error reply, which errorOf reports.
constexpr int kCallTimeoutMs = 10000;

QDBusMessage call(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DbusNotifications::kService),
                                          QString::fromLatin1(DbusNotifications::kPath),
                                          QString::fromLatin1(DbusNotifications::kInterface),
                                          QString::fromLatin1(method));
}

QString errorOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString message = reply.errorMessage();
        return message.isEmpty() ? reply.errorName() : reply.errorName() + QStringLiteral(": ") + message;
    }
    // Any other message type, such as an invalid message when the call could not be sent, counts
    // as no answer; an empty result means success.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("no answer from the notification service");
    return {};
}

} // namespace

DbusNotifications::DbusNotifications(LazyBus bus) : _bus(std::move(bus)) {}

DbusNotifications::~DbusNotifications() = default;

QString DbusNotifications::bodyText(const QString &text, bool markup)
{
    // A server without markup shows the text literally, so nothing is escaped.
    if (!markup)
        return text;
    QString escaped;
    // Escaping only adds characters, so the original length is reserved: "a<b" becomes "a&lt;b".
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // The ampersand is escaped too, so text that already contains "&lt;" is shown as written
        // instead of being decoded.
        if (c == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

QCoro::Task<Status> DbusNotifications::init(std::function<void(std::optional<QString>)> onClick)
{
    // The callback is replaced even if subscribing fails below, so clicks on notifications that
    // are already followed reach the newest callback.
    _onClick = std::move(onClick);
    if (!_bus->isConnected())
        co_return Status::failure(QStringLiteral("no session bus: ") + _bus->lastError().message());
    const QString service = QString::fromLatin1(kService);
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    // A relay is kept only once follow has succeeded, so calling init again after a partial
    // failure retries only the missing subscription.
    if (!_actions) {
        // The handler captures this; the relay is owned by this object and disconnects in its
        // destructor, so no signal reaches a destroyed object.
        auto relay = std::make_unique<DbusSignalRelay>([this](const QDBusMessage &m) { actionInvoked(m); });
        if (!relay->follow(_bus.get(), service, path, interface, QStringLiteral("ActionInvoked")))
            co_return Status::failure(QStringLiteral("cannot follow ActionInvoked: ") + _bus->lastError().message());
        _actions = std::move(relay);
    }
    if (!_closed) {
        auto relay = std::make_unique<DbusSignalRelay>([this](const QDBusMessage &m) { notificationClosed(m); });
        if (!relay->follow(_bus.get(), service, path, interface, QStringLiteral("NotificationClosed")))
            co_return Status::failure(QStringLiteral("cannot follow NotificationClosed: ") +
                                      _bus->lastError().message());
        _closed = std::move(relay);
    }
    co_return Status::success();
}

QCoro::Task<Status> DbusNotifications::show(platform::DesktopNotification note)
{
    if (!_bus->isConnected())
        co_return Status::failure(QStringLiteral("no session bus"));
    // Once an await has resumed, an expired pointer means the object was destroyed during the
    // call, and its members must not be touched.
    const std::weak_ptr<int> alive = _alive;

    if (!_markup) {
        const QDBusMessage reply = co_await _bus->asyncCall(call("GetCapabilities"), kCallTimeoutMs);
        if (alive.expired())
            co_return Status::failure(QStringLiteral("notifications shut down"));
        if (errorOf(reply).isEmpty())
            _markup = reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
        // Otherwise ask again next time; Notify below says whether the
        // server is there at all.
    }

    QDBusMessage notify = call("Notify");
    // A replaces_id of 0 asks for a new notification, the actions list pairs the key "default"
    // with an empty label, and an expire_timeout of -1 leaves the expiry to the server.
    notify << QStringLiteral("Velmora")                             // app_name
           << quint32(0)                                            // replaces_id
           << QString()                                             // app_icon
           << note.title                                            // summary
           << bodyText(note.text, _markup.value_or(true))           // body
           << QStringList{QStringLiteral("default"), QString()}     // actions
           << QVariantMap()                                         // hints
           << qint32(-1);                                           // expire_timeout
    const QDBusMessage reply = co_await _bus->asyncCall(notify, kCallTimeoutMs);
    if (alive.expired())
        co_return Status::failure(QStringLiteral("notifications shut down"));
    if (const QString error = errorOf(reply); !error.isEmpty())
        co_return Status::failure(QStringLiteral("not shown: ") + error);
    // Notify answers with the new notification's id as its first argument.
    const QVariant id = reply.arguments().value(0);
    if (!id.canConvert<quint32>())
        co_return Status::failure(QStringLiteral("not shown: the server answered without an id"));
    // The entry is keyed by the server's id, which the signals carry; note.id is stored but plays
    // no part in matching.
    _shown[id.value<quint32>()] = Shown{note.id, note.payload};
    co_return Status::success();
}

QCoro::Task<Status> DbusNotifications::removeAll()
{
    // The ids are taken and the map is cleared before any await, even when the bus is missing, so
    // notifications shown during the close calls are not part of this batch.
    std::vector<quint32> ids;
    ids.reserve(_shown.size());
    for (const auto &entry : _shown)
        ids.push_back(entry.first);
    _shown.clear();
    if (ids.empty())
        co_return Status::success();
    if (!_bus->isConnected())
        co_return Status::failure(QStringLiteral("no session bus"));

    // Ask for all at once, then collect the answers.
    std::vector<QDBusPendingCall> calls;
    calls.reserve(ids.size());
    // Every call is sent before the first await, so they run concurrently; the answers are then
    // collected in order.
    for (const quint32 id : ids) {
        QDBusMessage close = call("CloseNotification");
        close << id;
        calls.push_back(_bus->asyncCall(close, kCallTimeoutMs));
    }
    QString firstError;
    int failed = 0;
    for (QDBusPendingCall &pending : calls) {
        // Only locals of the coroutine are used after these awaits, so no liveness check is
        // needed.
        const QDBusMessage reply = co_await pending;
        if (const QString error = errorOf(reply); !error.isEmpty()) {
            ++failed;
            if (firstError.isEmpty())
                firstError = error;
        }
    }
    if (failed > 0)
        co_return Status::failure(QStringLiteral("%1 of %2 not closed: ").arg(failed).arg(ids.size()) + firstError);
    co_return Status::success();
}

void DbusNotifications::actionInvoked(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // ActionInvoked carries the id and the action key; the key is not checked, because "default"
    // is the only action offered.
    if (args.size() < 2)
        return;
    const auto shown = _shown.find(args.at(0).value<quint32>());
    if (shown == _shown.end())
        return; // another program's notification
    if (!_onClick)
        return;
    const std::optional<QString> payload = shown->second.payload;
    // The callback is run from a copy, so it can replace _onClick, for example through init,
    // without destroying itself while it runs.
    const auto onClick = _onClick; // the callback may replace it
    onClick(payload);
}

void DbusNotifications::notificationClosed(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.isEmpty())
        return;
    // Erasing an unknown id does nothing, so closes of other programs' notifications are ignored.
    _shown.erase(args.at(0).value<quint32>());
}

} // namespace velmora::platform_linux
