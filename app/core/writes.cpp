#include "core/writes.h"

#include "core/velmora_api.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace velmora {

using namespace std::chrono_literals;

namespace {

// A write without an answer of the service's own: no connection, or a reply
// that is not its JSON (a gateway's page after it may have acted).
bool noAnswer(const ApiResult &reply)
{
    return !reply.ok() && reply.error().noAnswer();
}

Writes *current = nullptr;

} // namespace

Writes::Writes(VelmoraApi &api, QObject *parent) : QObject(parent), backOff{1s, 2s, 4s, 8s, 15s, 30s}, _api(api)
{
    current = this;
}

Writes::~Writes()
{
    if (current == this)
        current = nullptr;
}

Writes *Writes::instance()
{
    return current;
}

QString Writes::key(const QString &path, const QString &record)
{
    return record.isEmpty() ? path : path + QLatin1Char('#') + record;
}

Writes::Route Writes::routeOf(const QString &path)
{
    // What each write changes, and the plain load of it that shows the
    // service's side: the lists the app shows of it load again after it.
    struct Known {
        const char *prefix;
        const char *kind;
        const char *check;
    };
    static const Known known[] = {
        {"withdraw/", "withdraw", "withdraw"},
        {"payout/", "withdraw", "withdraw"},
        {"invoices/", "invoices", "invoices?status=all"},
        {"parts/", "parts", "parts?show=all&q="},
        {"recurring/", "recurring", "recurring?show=all"},
        {"statements/", "statements", "statements/checks"},
        {"refunds/", "refunds", "refunds"},
        {"support/", "support", "support"},
        {"complaints/", "complaints", "complaints"},
        {"documents/", "documents", "documents"},
        {"team/", "team", "team"},
        {"michango/", "michango", "michango?status=all"},
        {"links/", "links", "links"},
        {"shop/", "shop", "shop?show=all"},
        {"customers/", "customers", "customers"},
        {"loyalty/", "loyalty", "loyalty?sort=points"},
        {"events/sales", "events", "events"},
        {"qr/", "qr", "qr"},
        {"paysettings/", "paysettings", "paysettings"},
        {"twofactor/", "twofactor", "twofactor"},
    };
    for (const Known &route : known)
        if (path.startsWith(QLatin1String(route.prefix)))
            return {QLatin1String(route.kind), QLatin1String(route.check)};
    return {};
}

const Writes::Entry *Writes::_find(const QString &key) const
{
    const qsizetype star = key.indexOf(QLatin1Char('*'));
    if (star < 0 && !key.endsWith(QLatin1Char('#'))) {
        const auto found = _held.constFind(key);
        return found == _held.constEnd() ? nullptr : &*found;
    }
    const QString prefix = star < 0 ? key : key.left(star);
    const QString suffix = star < 0 ? QString() : key.mid(star + 1);
    for (auto it = _held.constBegin(); it != _held.constEnd(); ++it)
        if (it.key().startsWith(prefix) && it.key().endsWith(suffix) && it.key().size() >= prefix.size() + suffix.size())
            return &*it;
    return nullptr;
}

Writes::Phase Writes::phase(const QString &key) const
{
    const Entry *entry = _find(key);
    return entry ? entry->phase : Phase::none;
}

bool Writes::unreachable(const QString &key) const
{
    const Entry *entry = _find(key);
    return entry && entry->unreachable;
}

bool Writes::done(const QString &key) const
{
    const Entry *entry = _find(key);
    return entry && entry->answered;
}

QCoro::Task<std::optional<ApiResult>> Writes::send(QString key, QString path, Send send)
{
    return _send(std::move(key), std::move(path), std::move(send), true);
}

QCoro::Task<std::optional<ApiResult>> Writes::post(QString key, QString path, JsonBody body, bool check)
{
    Send send = [this, path, body = std::move(body)](const WritePass &pass) mutable {
        return _api.post(pass, path, std::move(body));
    };
    return _send(std::move(key), std::move(path), std::move(send), check);
}

QCoro::Task<std::optional<ApiResult>> Writes::_send(QString key, QString path, Send send, bool check)
{
    if (_closed || _sessionEnded || _held.contains(key) || !send)
        co_return std::nullopt;
    const quint64 session = _session;
    Entry entry;
    // One that its screen settles itself moves nothing of the writes' own.
    if (check)
        entry.route = routeOf(path);
    entry.serial = ++_serial;
    const quint64 serial = entry.serial;
    _held.insert(key, entry);
    emit phaseChanged(key);

    const QPointer<Writes> self(this);
    const WritePass pass;
    ApiResult reply = co_await send(pass);
    if (!self)
        co_return reply;
    // Its session ended meanwhile: given up with it, its outcome is shown
    // to nobody (another member may be signed in by now).
    if (_session != session)
        co_return std::nullopt;
    const auto held = _held.find(key);
    if (held == _held.end() || held->serial != serial)
        co_return reply;
    const QString kind = held->route.kind;
    if (noAnswer(reply) && !held->route.check.isEmpty() && !_closed) {
        held->phase = Phase::checking;
        held->ended = ++_clock;
        emit phaseChanged(key);
        _check(key, serial, ++held->attempt);
        co_return reply;
    }
    // Done, and shown by a view: held until every such view has loaded it.
    if (reply.ok() && !_closed && _hasViews(key, kind)) {
        held->answered = true;
        held->ended = ++_clock;
        _check(key, serial, ++held->attempt);
        co_return reply;
    }
    _held.erase(held);
    emit phaseChanged(key);
    // A write whose outcome no load shows moves its kind at once.
    if (noAnswer(reply))
        revise(kind);
    co_return reply;
}

QCoro::Task<> Writes::_check(QString key, quint64 serial, quint64 attempt)
{
    const auto held = _held.constFind(key);
    if (_closed || held == _held.constEnd() || held->serial != serial || held->attempt != attempt)
        co_return;
    const Route route = held->route;
    const QPointer<Writes> self(this);
    // The kind's own load first when no answer came, then every view of the
    // record, all at once: each view answers with what the service had at
    // least when the check answered. Nothing of a session that ended
    // meanwhile is settled or told.
    const quint64 session = _session;
    bool reached = true;
    // A view whose reload is the check's load: that reload checks it too, the load is not sent twice.
    std::vector<QPointer<QObject>> checkers;
    if (!held->answered)
        for (const View &view : _views)
            if (!view.load.isEmpty() && view.load == route.check && _shows(view, key, route.kind))
                checkers.emplace_back(view.view);
    if (!held->answered && checkers.empty()) {
        const ApiResult reply = co_await _api.get(route.check);
        if (!self || _closed || _session != session)
            co_return;
        // Only what the service has settles it: a refusal, a gateway's page
        // or no answer all leave Velmora unreached, tried again after a back-off.
        reached = reply.ok();
    }
    if (reached) {
        // Copies: a view made by a reload says so meanwhile, and one that a
        // reload took away is not asked.
        std::vector<std::pair<QPointer<QObject>, std::function<QCoro::Task<bool>()>>> shown;
        // Each view once a try, however many times it said what it shows:
        // by what it said of this record first (a page that shows each of
        // its parts apart), else as the view its screen named.
        for (const bool own : {true, false})
            for (const View &view : _views)
                if ((own ? _showsOwn(view, key, route.kind) : _shows(view, key, route.kind)) &&
                    std::none_of(shown.begin(), shown.end(), [&](const auto &known) { return known.first == view.view; }))
                    shown.emplace_back(QPointer<QObject>(view.view), view.reload);
        std::vector<std::pair<QPointer<QObject>, QCoro::Task<bool>>> loads;
        for (auto &[view, reload] : shown)
            if (view)
                loads.emplace_back(view, reload());
        // A reload may have sent a write meanwhile: the entry is looked up again.
        if (const auto trying = _held.find(key); trying != _held.end() && trying->attempt == attempt) {
            trying->reloads.clear();
            for (const auto &load : loads)
                if (load.first)
                    trying->reloads.push_back(load.first.data());
        }
        bool checked = checkers.empty();
        for (auto &[view, load] : loads) {
            const QObject *asked = view.data();
            const bool shown = co_await std::move(load);
            if (!self || _closed || _session != session)
                co_return;
            // A view that went shows nothing stale; one that checks it must have answered.
            reached = reached && (shown || !view);
            if (shown && view && std::any_of(checkers.begin(), checkers.end(), [asked](const QPointer<QObject> &checker) {
                    return checker.data() == asked;
                }))
                checked = true;
        }
        reached = reached && checked;
    }
    const auto still = _held.find(key);
    if (still == _held.end() || still->serial != serial || still->attempt != attempt)
        co_return;
    if (reached) {
        _settle(key);
        co_return;
    }
    still->phase = Phase::checking;
    still->unreachable = true;
    still->reloads.clear();
    const std::size_t tries = still->tries++;
    emit checked(key, false);
    emit phaseChanged(key);
    // A timer of this object, not a suspended wait: nothing is left waiting
    // when the writes end first.
    const std::chrono::milliseconds wait = backOff.empty() ? 1s : backOff[std::min(tries, backOff.size() - 1)];
    QTimer::singleShot(wait, this, [this, key, serial, attempt] {
        const auto entry = _held.find(key);
        if (entry != _held.end() && entry->serial == serial && entry->attempt == attempt)
            _check(key, serial, ++entry->attempt);
    });
}

void Writes::checkAgain(const QString &key)
{
    const auto held = _held.find(key);
    if (_closed || held == _held.end() || held->phase != Phase::checking)
        return;
    _check(key, held->serial, ++held->attempt);
}

void Writes::_settle(const QString &key)
{
    const auto held = _held.find(key);
    if (held == _held.end())
        return;
    const QString kind = held->route.kind;
    const bool answered = held->answered;
    std::vector<const QObject *> loaded = std::move(held->reloads);
    _held.erase(held);
    if (!answered)
        emit checked(key, true);
    emit phaseChanged(key);
    if (!answered)
        _revise(kind, std::move(loaded));
}

namespace {

// The record a write's key names: the last word after its "#".
QString recordOf(const QString &key)
{
    const qsizetype mark = key.indexOf(QLatin1Char('#'));
    return mark < 0 ? QString() : key.mid(mark + 1).section(QLatin1Char(' '), -1);
}

} // namespace

bool Writes::_shows(const View &view, const QString &key, const QString &kind) const
{
    if (const auto held = _held.constFind(key);
        held != _held.constEnd() && std::find(held->views.begin(), held->views.end(), view.view) != held->views.end())
        return true;
    return _showsOwn(view, key, kind);
}

bool Writes::_showsOwn(const View &view, const QString &key, const QString &kind) const
{
    if (!view.paths.isEmpty()) {
        const QString path = key.section(QLatin1Char('#'), 0, 0);
        return !kind.isEmpty() &&
               std::any_of(view.paths.begin(), view.paths.end(), [&](const QString &shown) { return path.startsWith(shown); });
    }
    return !kind.isEmpty() && view.kind == kind && (view.record.isEmpty() || view.record == recordOf(key));
}

bool Writes::_hasViews(const QString &key, const QString &kind) const
{
    return std::any_of(_views.begin(), _views.end(), [&](const View &view) { return _shows(view, key, kind); });
}

void Writes::showsRecord(QObject *view, QString kind, QString record, std::function<QCoro::Task<bool>()> reload,
                         QString load)
{
    if (!view || kind.isEmpty() || !reload)
        return;
    // Said again (a screen that names its view with each write): once.
    for (View &shown : _views)
        if (shown.view == view && shown.paths.isEmpty() && shown.kind == kind && shown.record == record) {
            shown.reload = std::move(reload);
            shown.load = std::move(load);
            return;
        }
    _views.push_back({view, std::move(kind), std::move(record), std::move(reload), {}, std::move(load)});
    _watch(view);
}

void Writes::showsWrites(QObject *view, QStringList paths, std::function<QCoro::Task<bool>()> reload)
{
    if (!view || paths.isEmpty() || !reload)
        return;
    _views.push_back({view, QString(), QString(), std::move(reload), std::move(paths), {}});
    _watch(view);
}

void Writes::_watch(QObject *view)
{
    const auto known = std::count_if(_views.begin(), _views.end(), [view](const View &shown) { return shown.view == view; });
    if (known > 1)
        return;
    connect(view, &QObject::destroyed, this, [this, view] {
        std::erase_if(_views, [view](const View &shown) { return shown.view == view; });
        for (Entry &entry : _held) {
            std::erase(entry.views, view);
            std::erase(entry.reloads, view);
        }
        std::erase(_revisedLoaded, view);
    });
}

bool Writes::shows(const QObject *view, const QString &key) const
{
    const Entry *entry = _find(key);
    const QString kind = entry ? entry->route.kind : routeOf(key.section(QLatin1Char('#'), 0, 0)).kind;
    return std::any_of(_views.begin(), _views.end(),
                       [&](const View &shown) { return shown.view == view && _shows(shown, key, kind); });
}

void Writes::shownBy(const QString &key, QObject *view)
{
    const auto held = _held.find(key);
    if (!view || held == _held.end() ||
        std::none_of(_views.begin(), _views.end(), [view](const View &shown) { return shown.view == view; }))
        return;
    if (std::find(held->views.begin(), held->views.end(), view) == held->views.end())
        held->views.push_back(view);
}

Writes::Ticket Writes::loadSent()
{
    return ++_clock;
}

void Writes::loadAnswered(const QString &kind, Ticket sent)
{
    if (_closed || kind.isEmpty())
        return;
    QStringList settled;
    for (auto it = _held.begin(); it != _held.end();) {
        // A write whose record a view shows waits for that view's load.
        if (it->phase == Phase::checking && !it->answered && it->route.kind == kind && it->ended < sent &&
            !_hasViews(it.key(), kind)) {
            settled.append(it.key());
            it = _held.erase(it);
        } else {
            ++it;
        }
    }
    if (settled.isEmpty())
        return;
    for (const QString &key : std::as_const(settled)) {
        emit checked(key, true);
        emit phaseChanged(key);
    }
    revise(kind);
}

void Writes::revise(const QString &kind, const QString &key)
{
    const auto held = key.isEmpty() ? _held.constEnd() : _held.constFind(key);
    _revise(kind, held == _held.constEnd() ? std::vector<const QObject *>() : held->reloads);
}

void Writes::_revise(const QString &kind, std::vector<const QObject *> loaded)
{
    if (kind.isEmpty())
        return;
    ++_revisions[kind];
    // Only while it is told: a revision told from a list's reload is another's.
    std::vector<const QObject *> before = std::exchange(_revisedLoaded, std::move(loaded));
    emit revised(kind);
    _revisedLoaded = std::move(before);
}

bool Writes::loadedForRevision(const QObject *view) const
{
    return view && std::find(_revisedLoaded.begin(), _revisedLoaded.end(), view) != _revisedLoaded.end();
}

void Writes::endSession()
{
    ++_session;
    _sessionEnded = true;
    const QStringList keys = _held.keys();
    // Those known done wait only for their views: nothing of them is unknown.
    for (auto it = _held.constBegin(); it != _held.constEnd(); ++it)
        if (!it->answered)
            _cutShort.append(it.key());
    _held.clear();
    emit sessionEnded();
    for (const QString &key : keys)
        emit phaseChanged(key);
}

void Writes::beginSession()
{
    if (!_sessionEnded)
        return;
    ++_session;
    _sessionEnded = false;
    _notSent = 0;
    _cutShort.clear();
}

void Writes::notSent(int count)
{
    if (count > 0)
        _notSent += count;
}

void Writes::close()
{
    _closed = true;
    _held.clear();
}

} // namespace velmora
