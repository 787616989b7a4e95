/*
 * Keeps the screen on by sending Inhibit asynchronously and UnInhibit with the cookie the service
 * returns. enable() records the wish and sends at most one Inhibit at a time. Its reply reaches
 * granted() through a watcher owned by _context, and granted() keeps the cookie or releases it at
 * once, depending on _wanted at that moment. disable() and the destructor release a held cookie
 * without waiting for an answer.
 */
#include "platform/linux/screen_saver_wake_lock.h"

#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QObject>

namespace velmora::platform_linux {

using platform::Status;

namespace {

constexpr int kCallTimeoutMs = 10000;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(ScreenSaverWakeLock::kService),
                                          QString::fromLatin1(ScreenSaverWakeLock::kPath),
                                          QString::fromLatin1(ScreenSaverWakeLock::kInterface), method);
}

} // namespace

ScreenSaverWakeLock::ScreenSaverWakeLock(LazyBus bus, QString reason)
    : _bus(std::move(bus)), _reason(std::move(reason)), _context(std::make_unique<QObject>())
{
}

ScreenSaverWakeLock::~ScreenSaverWakeLock()
{
    if (_cookie)
        release(*_cookie);
    // A cookie still on its way is dropped with the context; the service
    // releases it when the program's bus connection ends.
}

Status ScreenSaverWakeLock::enable()
{
    _wanted = true;
    // A held cookie or a pending request already covers the wish. A second Inhibit would overwrite
    // _cookie and orphan the first lock.
    if (_cookie || _asking)
        return Status::success();
    if (!_bus->isConnected())
        return Status::failure(QStringLiteral("no session bus"));

    QDBusMessage inhibit = call(QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Velmora") << _reason;
    // Parenting the watcher to _context means destroying this object deletes pending watchers, so
    // the lambda capturing this cannot run afterwards.
    auto *watcher = new QDBusPendingCallWatcher(_bus->asyncCall(inhibit, kCallTimeoutMs), _context.get());
    _asking = true;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, _context.get(),
                     [this](QDBusPendingCallWatcher *done) {
                         done->deleteLater();
                         _asking = false;
                         const QDBusMessage reply = done->reply();
                         // An error reply or an empty argument list yields no cookie. _wanted
                         // stays true, so a later enable() sends a fresh Inhibit.
                         if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                             qDebug().noquote() << QStringLiteral("WakeLock: not held (") + reply.errorName() +
                                                       QStringLiteral(" ") + reply.errorMessage() +
                                                       QLatin1Char(')');
                             return;
                         }
                         granted(reply.arguments().constFirst().value<quint32>());
                     });
    return Status::success();
}

Status ScreenSaverWakeLock::disable()
{
    _wanted = false;
    if (_cookie)
        release(*std::exchange(_cookie, std::nullopt));
    return Status::success();
}

void ScreenSaverWakeLock::granted(quint32 cookie)
{
    if (_wanted)
        _cookie = cookie;
    else
        release(cookie); // disabled while the request was on its way
}

void ScreenSaverWakeLock::release(quint32 cookie)
{
    // Without a connection the cookie is simply forgotten.
    if (!_bus->isConnected())
        return;
    QDBusMessage unInhibit = call(QStringLiteral("UnInhibit"));
    unInhibit << cookie;
    // Nothing waits for the answer; the message is sent at once.
    _bus->send(unInhibit);
}

} // namespace velmora::platform_linux
