/*
 * Keeps the process's one application state and the steps that change it. `start` reads the stored
 * language, token, lock and theme, asks whether this computer can verify the member, then calls
 * "app/hello" and `refresh` ("app/me"), setting `ready` or `startError`. The device token comes
 * from "app/hello": `ensureToken`, `_hello` and `_newToken` share `_fetchingToken` and
 * `tokenFetched`, so concurrent requests wait for one fetch. The sessions of the process's
 * `Writes` begin and end as the member signs in and out. Each change ends with `changed`.
 */
#include "core/app_state.h"

#include "core/json_fields.h"
#include "core/translations.h"
#include "core/writes.h"

#include <QJsonValue>
#include <qcoro/qcorosignal.h>

#include <cmath>

namespace velmora {

namespace {

// The live instance for `instance()`: set by the constructor, cleared by the destructor only while
// it still points there.
AppState *current = nullptr;

std::chrono::milliseconds steadyNow()
{
    // A steady clock, so moving the system clock does not change the time away measured in
    // `resumed`.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

AppState::AppState(const platform::PlatformServices &services, const QUrl &base, QObject *parent)
    : QObject(parent)
    , storage(services.store)
    , api(base)
    , auth(services.auth)
    , monotonicNow(steadyNow)
{
    // The client asks this state for a device token before its requests, through `ensureToken`.
    api.tokenSource = this;
    current = this;
    // The process's writes, for as long as this client serves them.
    new Writes(api, this);
    // `handleApiError` reports a sign-in the service rejects to `signedOut` here.
    setSignedOutHandler(this);
}

AppState::~AppState()
{
    // Calls still waiting end now, while every member is still whole for the
    // steps that resume from them. The writes stop first: nothing of theirs
    // is sent or told any more.
    Writes *writes = findChild<Writes *>(QString(), Qt::FindDirectChildrenOnly);
    // The writes close before the client, so none of theirs is sent or told while waiting calls
    // end.
    if (writes)
        writes->close();
    api.close();
    delete writes;
    setSignedOutHandler(nullptr);
    api.tokenSource = nullptr;
    // Another state made since keeps its own place.
    if (current == this)
        current = nullptr;
}

AppState *AppState::instance()
{
    return current;
}

QCoro::Task<> AppState::start()
{
    // A start that is still running is not started again.
    if (_starting)
        co_return;
    // Cleared only when the start ends, failed or not, so a failed start can be run again.
    _starting = true;
    QPointer<AppState> self(this);

    startError.reset();
    const std::optional<QString> lang = co_await storage.read(QStringLiteral("lang"));
    if (!self)
        co_return;
    // Swahili when no language was ever stored.
    api.lang = lang.value_or(QStringLiteral("sw"));
    const std::optional<QString> token = co_await storage.read(QStringLiteral("token"));
    if (!self)
        co_return;
    api.token = token;
    // Only a stored "1" turns the lock on; nothing stored reads as off.
    lockEnabled = co_await storage.read(QStringLiteral("lock")) == QStringLiteral("1");
    if (!self)
        co_return;
    theme = (co_await storage.read(QStringLiteral("theme"))).value_or(QStringLiteral("system"));
    if (!self)
        co_return;
    std::optional<bool> supported;
    // Without a verification service `supported` stays empty and the lock counts as unavailable.
    if (auth)
        supported = co_await auth->isSupported();
    if (!self)
        co_return;
    lockAvailable = supported.value_or(false);

    // Leaves `ready` false and clears `_starting`, so the screens can show the message and start
    // again.
    auto fail = [this](const ApiException &error) {
        startError = error.message;
        ready = false;
        _starting = false;
        emit changed();
    };

    const ApiResult hello = co_await api.get(QStringLiteral("app/hello"));
    if (!self)
        co_return;
    if (!hello.ok()) {
        fail(hello.error());
        co_return;
    }
    // Anything but an object reads as an empty one.
    appInfo = hello->value(QLatin1String("app")).toObject();
    // The whole part, compared as a double: any value the service sends is safe.
    mustUpdate = std::floor(fieldNumber(appInfo, "min_build", 1)) > double(buildNumber);
    // A token the hello issues is kept only when none was stored.
    if (!api.token || api.token->isEmpty()) {
        const QString issued = fieldText(*hello, "token");
        if (!issued.isEmpty()) {
            co_await _saveToken(issued);
            if (!self)
                co_return;
        }
    }

    const DoneResult refreshed = co_await refresh();
    if (!self)
        co_return;
    if (!refreshed.ok()) {
        fail(refreshed.error());
        co_return;
    }
    // A start with a signed-in member opens locked only when the lock is both on and available.
    locked = user.has_value() && lockEnabled && lockAvailable;
    ready = true;
    _starting = false;
    emit changed();
}

QCoro::Task<DoneResult> AppState::refresh()
{
    QPointer<AppState> self(this);
    // Three outcomes: a reply sets or clears the member, a failure asking for a new token replaces
    // it and signs the member out here, and any other failure is returned unchanged.
    const ApiResult me = co_await api.get(QStringLiteral("app/me"));
    if (!self)
        co_return Done{};
    if (me.ok()) {
        const QJsonValue member = me->value(QLatin1String("user"));
        const bool wasIn = user.has_value();
        // Only an object is a member: a missing or null "user" means nobody is signed in.
        user = member.isObject() ? std::optional(member.toObject()) : std::nullopt;
        // Signed out by the service meanwhile: the session's writes end with it.
        if (Writes *writes = Writes::instance(); writes && wasIn && !user)
            writes->endSession();
        else if (writes && user)
            writes->beginSession();
    } else if (me.error().newToken) {
        const DoneResult fresh = co_await _newToken();
        if (!self)
            co_return Done{};
        if (!fresh.ok())
            co_return fresh.error();
        if (Writes *writes = Writes::instance(); writes && user)
            writes->endSession();
        user.reset();
    } else {
        co_return me.error();
    }
    emit changed();
    co_return Done{};
}

QCoro::Task<DoneResult> AppState::_newToken()
{
    // Dropped first, so the hello goes out without the token the service refused.
    api.token.reset();
    co_return co_await _hello();
}

QCoro::Task<DoneResult> AppState::_hello()
{
    QPointer<AppState> self(this);
    // While set, `ensureToken` callers wait for `tokenFetched` instead of sending a second hello.
    _fetchingToken = true;
    const ApiResult hello = co_await api.get(QStringLiteral("app/hello"));
    if (!self)
        co_return Done{};
    if (hello.ok()) {
        const QString issued = fieldText(*hello, "token");
        if (!issued.isEmpty())
            co_await _saveToken(issued);
        if (!self)
            co_return Done{};
    }
    _fetchingToken = false;
    // Emitted on failure too, so the waiters resume either way.
    emit tokenFetched();
    if (!hello.ok())
        co_return hello.error();
    co_return Done{};
}

QCoro::Task<> AppState::ensureToken()
{
    if (_fetchingToken) {
        co_await qCoro(this, &AppState::tokenFetched);
        co_return;
    }
    // A held, non-empty token needs no fetch.
    if (!api.token || api.token->isEmpty())
        co_await _hello();
}

QCoro::Task<> AppState::_saveToken(QString token)
{
    // Set in the client before the write, so requests carry it while the store is still busy.
    api.token = token;
    co_await storage.write(QStringLiteral("token"), token);
}

void AppState::signedInAs(const QJsonObject &member)
{
    // Called when a member has signed in: a session still open for a previous member ends first,
    // then a new one begins.
    if (Writes *writes = Writes::instance()) {
        // Another member over a session that did not end: it ends now.
        if (user)
            writes->endSession();
        writes->beginSession();
    }
    user = member;
    locked = false;
    tab = QStringLiteral("home");
    emit changed();
}

void AppState::signedOut()
{
    // First, before the screens go: what waits in the session is given up.
    if (Writes *writes = Writes::instance())
        writes->endSession();
    user.reset();
    locked = false;
    emit changed();
}

QCoro::Task<> AppState::logout()
{
    QPointer<AppState> self(this);
    // The session ends as the member signs out: nothing of it leaves after
    // this, not even while the service is told.
    if (Writes *writes = Writes::instance())
        writes->endSession();
    // The order: end the session, tell the service, forget the stored token, clear the member, get
    // a fresh device token, then notify.
    co_await api.postNotAWrite(QStringLiteral("app/logout"));
    if (!self)
        co_return;
    co_await storage.remove(QStringLiteral("token"));
    if (!self)
        co_return;
    user.reset();
    locked = false;
    co_await _newToken();
    if (!self)
        co_return;
    emit changed();
}

QCoro::Task<> AppState::setLang(QString lang)
{
    QPointer<AppState> self(this);
    api.lang = lang;
    co_await storage.write(QStringLiteral("lang"), lang);
    if (!self)
        co_return;
    emit changed();
    // A signed-in member's data is loaded again under the new language.
    if (user)
        co_await refresh();
}

QCoro::Task<> AppState::setTheme(QString value)
{
    QPointer<AppState> self(this);
    theme = value;
    co_await storage.write(QStringLiteral("theme"), value);
    if (!self)
        co_return;
    emit changed();
}

QCoro::Task<bool> AppState::setLock(bool on)
{
    QPointer<AppState> self(this);
    // Nothing changes, and false comes back, unless the member is verified.
    const platform::Verification answer = co_await authenticate();
    if (!self || answer != platform::Verification::verified)
        co_return false;
    lockEnabled = on;
    const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
    co_await storage.write(QStringLiteral("lock"), value);
    if (!self)
        co_return false;
    emit changed();
    co_return true;
}

QCoro::Task<platform::Verification> AppState::authenticate()
{
    if (!auth)
        co_return platform::Verification::unavailable;
    QPointer<AppState> self(this);
    const platform::Verification answer = co_await auth->authenticate(t(QStringLiteral("lock_reason")));
    if (!self)
        co_return answer;
    // What the answer shows about this computer: a lock that nothing can
    // open is not offered any more, and one that just opened is.
    const bool available = answer != platform::Verification::unavailable;
    // Only a change counts: available and an unavailable answer clears the flag; unavailable and a
    // verified answer sets it; a refused answer leaves it as it is.
    if (available != lockAvailable && (!available || answer == platform::Verification::verified)) {
        lockAvailable = available;
        emit changed();
    }
    co_return answer;
}

QCoro::Task<platform::Verification> AppState::unlock()
{
    QPointer<AppState> self(this);
    const platform::Verification answer = co_await authenticate();
    if (!self || answer != platform::Verification::verified)
        co_return answer;
    locked = false;
    emit changed();
    co_return answer;
}

void AppState::paused()
{
    pausedAt = monotonicNow();
}

void AppState::resumed()
{
    // No recorded pause counts as zero time away. Paused at 10,000 ms and resumed at 75,000 ms
    // gives 65 s, over 60, so the app locks.
    const std::chrono::milliseconds away = pausedAt ? monotonicNow() - *pausedAt : std::chrono::milliseconds(0);
    pausedAt.reset();
    if (user && lockEnabled && lockAvailable && away > std::chrono::seconds(60)) {
        locked = true;
        emit changed();
    }
}

bool AppState::can(const QString &permission) const
{
    // Nobody signed in may do nothing.
    if (!user)
        return false;
    // Anything but an object grants nothing.
    return fieldTrue(user->value(QLatin1String("can")).toObject(), permission.toLatin1().constData());
}

QString AppState::role() const
{
    const QString value = userText(QStringLiteral("role"));
    // A member without a role text counts as the owner.
    return value.isEmpty() ? QStringLiteral("owner") : value;
}

bool AppState::isPersonal() const
{
    return userText(QStringLiteral("type")) == QLatin1String("personal");
}

QString AppState::userText(const QString &field) const
{
    if (!user)
        return QString();
    return fieldText(*user, field.toLatin1().constData());
}

void AppState::goTab(const QString &id)
{
    tab = id;
    emit changed();
}

void AppState::setTabQuietly(const QString &id)
{
    // No `changed`, so nothing redraws for it.
    tab = id;
}

void AppState::setUnread(int count)
{
    // An unchanged count notifies nobody.
    if (count == unread)
        return;
    unread = count;
    emit changed();
}

void AppState::dataChanged()
{
    // Raised on each call, so screens can tell that data changed since they last loaded.
    ++version;
    emit changed();
}

QString AppState::t(const QString &key) const
{
    return velmora::tr(api.lang, key);
}

} // namespace velmora
