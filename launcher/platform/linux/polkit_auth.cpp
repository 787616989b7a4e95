#include "platform/linux/polkit_auth.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDebug>
#include <QFile>
#include <QMap>
#include <QVariantMap>
#include <qcoro/qcorodbus.h>

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace velmora::platform_linux {

namespace {

constexpr quint32 kAllowUserInteraction = 1;

QDBusMessage call(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(PolkitAuth::kService),
                                          QString::fromLatin1(PolkitAuth::kPath),
                                          QString::fromLatin1(PolkitAuth::kInterface), QString::fromLatin1(method));
}

int milliseconds(std::chrono::milliseconds limit)
{
    return int(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 1, INT_MAX));
}

// CheckAuthorization(subject, action_id, details, flags, cancellation_id)
// with the subject "unix-process" and no details.
QDBusMessage checkAuthorization(const PolkitAuth::Process &process, quint32 flags, const QString &cancellationId)
{
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("unix-process")
            << QVariantMap{{QStringLiteral("pid"), QVariant::fromValue(process.pid)},
                           {QStringLiteral("start-time"), QVariant::fromValue(process.startTime)},
                           {QStringLiteral("uid"), QVariant::fromValue(process.uid)}};
    subject.endStructure();
    QDBusArgument details;
    details << QMap<QString, QString>();

    QDBusMessage message = call("CheckAuthorization");
    message << QVariant::fromValue(subject) << QString::fromLatin1(PolkitAuth::kAction) << QVariant::fromValue(details)
            << flags << cancellationId;
    return message;
}

struct Verdict {
    bool authorized = false;
    bool challenge = false;
    bool dismissed = false;
};

// The (bba{ss}) result of CheckAuthorization; absent when it is not one.
std::optional<Verdict> verdictOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument result = first.value<QDBusArgument>();
    if (result.currentSignature() != QLatin1String("(bba{ss})"))
        return std::nullopt;
    Verdict verdict;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> verdict.authorized >> verdict.challenge >> details;
    result.endStructure();
    verdict.dismissed = details.value(QStringLiteral("polkit.dismissed")) == QLatin1String("true");
    return verdict;
}

QString errorOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return QStringLiteral("an answer that is not a result");
}

bool timedOut(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

} // namespace

PolkitAuth::PolkitAuth(LazyBus bus, std::chrono::milliseconds promptLimit, std::chrono::milliseconds queryLimit,
                       Subject subject)
    : _bus(std::move(bus)), _subject(subject ? std::move(subject) : Subject(&PolkitAuth::thisProcess)),
      _promptLimit(promptLimit), _queryLimit(queryLimit)
{
}

PolkitAuth::~PolkitAuth()
{
    for (const QString &id : _open)
        cancel(id);
}

std::optional<quint64> PolkitAuth::startTimeFromStat(const QByteArray &stat)
{
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses,
    // so the fields are counted from the last ')', which is field 2's end.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    constexpr qsizetype kStartTime = 22 - 3; // field 3 is the first after the name
    if (fields.size() <= kStartTime)
        return std::nullopt;
    bool ok = false;
    const quint64 value = fields.at(kStartTime).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<PolkitAuth::Process> PolkitAuth::thisProcess()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<quint64> startTime = startTimeFromStat(file.readAll());
    if (!startTime)
        return std::nullopt;
    return Process{quint32(QCoreApplication::applicationPid()), *startTime, qint32(getuid())};
}

void PolkitAuth::cancel(const QString &cancellationId)
{
    if (!_bus->isConnected())
        return;
    QDBusMessage message = call("CancelCheckAuthorization");
    message << cancellationId;
    // Nothing waits for the answer; the message is sent at once.
    _bus->send(message);
}

QCoro::Task<std::optional<bool>> PolkitAuth::isSupported()
{
    if (!_bus->isConnected()) {
        qDebug().noquote() << QStringLiteral("LocalAuth: no system bus");
        co_return false;
    }
    const std::optional<Process> process = _subject();
    if (!process)
        co_return std::nullopt;
    // Asked without interaction: the authority answers for an action it knows
    // and shows nothing. Whether an agent would ask is learnt only by asking.
    const QDBusMessage reply =
        co_await _bus->asyncCall(checkAuthorization(*process, 0, QString()), milliseconds(_queryLimit));
    if (const std::optional<Verdict> verdict = verdictOf(reply)) {
        if (verdict->authorized || verdict->challenge)
            co_return true;
        // The action is refused outright here: no answer could ever open it.
        qDebug().noquote() << QStringLiteral("LocalAuth: not offered (refused without asking)");
        co_return false;
    }
    qDebug().noquote() << QStringLiteral("LocalAuth: not offered (") + errorOf(reply) + QLatin1Char(')');
    if (timedOut(reply))
        co_return std::nullopt;
    // No authority, or one that does not know the action or will not check it.
    co_return false;
}

QCoro::Task<platform::Verification> PolkitAuth::authenticate(QString)
{
    using platform::Verification;
    if (!_bus->isConnected()) {
        qDebug().noquote() << QStringLiteral("LocalAuth: no system bus");
        co_return Verification::unavailable;
    }
    const std::optional<Process> process = _subject();
    if (!process)
        co_return Verification::unavailable;
    const std::weak_ptr<int> alive = _alive;
    const QString id = QStringLiteral("velmora-%1-%2").arg(process->pid).arg(++_asked);
    _open.insert(id);
    const QDBusMessage reply =
        co_await _bus->asyncCall(checkAuthorization(*process, kAllowUserInteraction, id), milliseconds(_promptLimit));
    if (alive.expired())
        co_return Verification::refused; // cancelled by the destructor
    _open.erase(id);

    const std::optional<Verdict> verdict = verdictOf(reply);
    if (!verdict) {
        qDebug().noquote() << QStringLiteral("LocalAuth: no verdict (") + errorOf(reply) + QLatin1Char(')');
        if (timedOut(reply)) {
            cancel(id); // closes the dialog that nobody answered
            co_return Verification::refused;
        }
        co_return Verification::unavailable;
    }
    if (verdict->authorized)
        co_return Verification::verified;
    // A challenge handed back to an interactive check means that no agent
    // is there to ask: the same answer would come every time.
    if (verdict->challenge) {
        qDebug().noquote() << QStringLiteral("LocalAuth: unavailable (no agent to ask)");
        co_return Verification::unavailable;
    }
    qDebug().noquote() << QStringLiteral("LocalAuth: refused") +
                              (verdict->dismissed ? QStringLiteral(" (dismissed)") : QString());
    co_return Verification::refused;
}

} // namespace velmora::platform_linux
