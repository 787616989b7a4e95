/*
 * Reads the portal's color-scheme setting once, then tracks its changes. follow() subscribes to
 * SettingChanged through a DbusSignalRelay before it sends an asynchronous Read. Both the reply
 * and each matching signal feed take(), which stores the answer and calls the listener only when
 * the answer differs. _changedSinceRead lets a signal that arrives before the Read reply win over
 * that older reply.
 */
#include "platform/linux/portal_appearance.h"

#include "platform/linux/dbus_signal_relay.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <utility>

namespace velmora::platform_linux {

namespace {

constexpr int kReadTimeoutMs = 5000;

} // namespace

PortalAppearance::PortalAppearance(LazyBus bus) : _bus(std::move(bus)) {}

PortalAppearance::~PortalAppearance() = default;

void PortalAppearance::follow()
{
    // std::exchange sets _following on the first call, so later calls return at once. When the bus
    // is not connected the flag stays set, so the read is never retried.
    if (std::exchange(_following, true) || !_bus->isConnected())
        return;
    // The relay is made before the Read is sent, so a change that happens while the read is in
    // flight is still heard.
    _changes = std::make_unique<DbusSignalRelay>([this](const QDBusMessage &m) { settingChanged(m); });
    _changes->follow(_bus.get(), QString::fromLatin1(kService), QString::fromLatin1(kPath),
                     QString::fromLatin1(kInterface), QStringLiteral("SettingChanged"));

    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // The watcher belongs to the relay, so its answer is dropped with this object.
    auto *watcher = new QDBusPendingCallWatcher(_bus->asyncCall(read, kReadTimeoutMs), _changes.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, _changes.get(),
                     [this](QDBusPendingCallWatcher *done) {
                         // deleteLater, not delete, because this runs inside the watcher's own
                         // finished signal.
                         done->deleteLater();
                         const QDBusMessage reply = done->reply();
                         // A change signal that came first is newer than this answer.
                         if (_changedSinceRead || reply.type() != QDBusMessage::ReplyMessage)
                             return;
                         take(darkFromValue(reply.arguments().value(0)));
                     });
}

std::optional<bool> PortalAppearance::prefersDark()
{
    follow();
    return _dark;
}

void PortalAppearance::setListener(std::function<void()> onChange)
{
    _onChange = std::move(onChange);
}

std::optional<bool> PortalAppearance::darkFromValue(const QVariant &value)
{
    QVariant inner = value;
    // Read() wraps the value in one more variant than ReadOne() and the
    // signal do; unwrap whatever arrives.
    for (int depth = 0; depth < 4; ++depth) {
        // Peels at most four variant layers, whether each arrives as a QDBusVariant or as a
        // QDBusArgument that holds a variant. It stops at the first value that is neither.
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
            inner = inner.value<QDBusVariant>().variant();
        } else if (inner.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument argument = inner.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType)
                break;
            inner = qdbus_cast<QDBusVariant>(argument).variant();
        } else {
            break;
        }
    }
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    // A string such as "1" would convert with ok set, so strings are refused explicitly. Only a
    // numeric 1 or 2 gives an answer.
    if (!ok || inner.metaType() == QMetaType::fromType<QString>())
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

void PortalAppearance::settingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // SettingChanged carries namespace, key and value, and signals for any other setting are
    // ignored.
    if (args.size() < 3 || args.at(0).toString() != QLatin1String(kNamespace) ||
        args.at(1).toString() != QLatin1String(kKey))
        return;
    _changedSinceRead = true;
    take(darkFromValue(args.at(2)));
}

void PortalAppearance::take(std::optional<bool> dark)
{
    // With the setting unset, absent followed by absent never reaches the listener.
    if (dark == _dark)
        return;
    _dark = dark;
    if (_onChange) {
        // The listener is copied first, so it may call setListener on this object without
        // destroying the function that is running.
        const auto onChange = _onChange;
        onChange();
    }
}

} // namespace velmora::platform_linux
