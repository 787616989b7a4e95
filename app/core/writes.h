#pragma once

#include "core/api_exception.h"
#include "core/velmora_api.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// Every write of the app (a post or an upload) from its send until its
// outcome is known, whatever happens meanwhile to the screen that sent it.
// A write is known by what it writes, its key: the action and its record
// ("team/action#remove 42"), or a create and its kind ("invoices/create").
// While one is held, the same write is not sent again.
//
// It is settled by a success or a refusal, or, when no answer came, by a load
// of what it changes that was sent after it ended and has answered. The
// writes send that load themselves, and again after a back-off while the
// service cannot be reached; a load of the same kind that the app sent after
// the write ended settles it too. After such a load the kind's revision
// moves, so that every list of it loads again; the sender moves it after a
// success that its screen, closed meanwhile, can no longer show.
//
// A view that shows a record (a page, a card, a sheet opened again) says so
// once (showsRecord): when a write of that record ends, done or without an
// answer, the writes load every such view again and hold the write until
// all of them have answered, so that what the member looks at shows what
// the service has before the write is free again or said to be checked.
// While one of those loads fails, the write stays held as one whose check
// could not reach the service, and they are tried again after a back-off.
class Writes : public QObject {
    Q_OBJECT

public:
    enum class Phase { none, sending, checking };
    // The order of events: a load counts only when sent after the write ended.
    using Ticket = quint64;

    // The one of the process is made by the application state for its
    // client, and goes with it.
    explicit Writes(VelmoraApi &api, QObject *parent = nullptr);
    ~Writes() override;
    // The writes that live now (none before the state's start or after its end).
    static Writes *instance();

    // The key of a write of `path` on `record` ("" for a create).
    static QString key(const QString &path, const QString &record = {});
    // What a write of `path` changes (its kind) and the load that shows it;
    // empty for a path whose outcome no load shows.
    struct Route {
        QString kind;
        QString check;
    };
    static Route routeOf(const QString &path);

    // Where the write of `key` is: on its way, waiting for the load that
    // settles it, or not held. A key that ends with "#" stands for every
    // record of its action ("team/action#"), one with a "*" for every key
    // with its two ends ("invoices/*#7": every action on that invoice): the
    // first held one.
    Phase phase(const QString &key) const;
    // Whether the last load that should have settled the write of `key`
    // could not reach the service.
    bool unreachable(const QString &key) const;
    // Whether the held write of `key` is known done (its answer came) and
    // waits only for its views to show it.
    bool done(const QString &key) const;
    // How many times the writes of `kind` have been known done (or settled).
    // Moves the revision of `kind`: its lists load again. When the write of
    // `key` moved it, the views that its check loads again now are not
    // loaded a second time for it (loadedForRevision).
    void revise(const QString &kind, const QString &key = {});
    int revision(const QString &kind) const { return _revisions.value(kind); }
    // While `revised` is emitted: whether `view` is loaded again for the
    // write that moved the kind (by its check that runs now, or by the try
    // that settled it), so that a list that loads with each revision of its
    // kind does not send the same load beside that one.
    bool loadedForRevision(const QObject *view) const;

    // What sends one write: its post or upload through the client, with the
    // pass that only the writes hand out (VelmoraApi's post and upload take it).
    using Send = std::function<QCoro::Task<ApiResult>(const WritePass &pass)>;
    // Sends the write `key` of `path` through `send` and holds it until it is
    // settled; yields its reply as soon as it came (or failed to come).
    // Nothing is sent, and nothing yielded, while the same write is held or
    // while no session is open. An ordinary function: what it is given moves
    // into the coroutine it starts, so a caller may hand it temporaries.
    QCoro::Task<std::optional<ApiResult>> send(QString key, QString path, Send send);
    // The same for a post of `body` to `path`. Without `check`, a write
    // whose screen asks the service itself what became of it when no answer
    // came: held only while it is on its way, and no list or view of the
    // writes loads again for it.
    QCoro::Task<std::optional<ApiResult>> post(QString key, QString path, JsonBody body, bool check = true);

    // A load of `kind` that is sent now, and its answer: the ticket of the
    // first goes to the second.
    Ticket loadSent();
    void loadAnswered(const QString &kind, Ticket sent);

    // `view` shows `record` of `kind` (every record of it, or its one
    // record, with an empty `record`) until it is destroyed: each write of
    // it that ends runs `reload`, a new load of the view, whose value says
    // whether it answered (true too when it was overtaken or the view went).
    // A write's record is the last word after the "#" of its key.
    // `load`, when given, is the path `reload` gets: when it is the load that
    // checks the write, the check waits for that reload in place of sending
    // the same load beside it. A view said more than once loads once a try.
    void showsRecord(QObject *view, QString kind, QString record, std::function<QCoro::Task<bool>()> reload,
                     QString load = {});
    // `view` shows figures that the writes of the paths starting with one of
    // `paths` change (the balance a withdrawal moves), whatever their record:
    // it is loaded again as a view of each of those writes.
    void showsWrites(QObject *view, QStringList paths, std::function<QCoro::Task<bool>()> reload);
    // Whether `view` (said with showsRecord or showsWrites) is loaded again
    // for the write of `key`.
    bool shows(const QObject *view, const QString &key) const;
    // The held write of `key` is shown by `view` (said with showsRecord or
    // showsWrites) whatever its record: the screen that sent it names it.
    // It is loaded again for the write, and waited for, like a view of its record.
    void shownBy(const QString &key, QObject *view);
    // Sends at once the loads that settle the held write of `key` again (the
    // member asked to try again), in place of the next try after a back-off.
    void checkAgain(const QString &key);

    // Every write belongs to the session it was made in: that of the member
    // signed in. A sign-out (the member's own or one the service forced) or
    // a change of member ends it: what is held is forgotten, nothing of it is
    // checked or told any more, and a write on its way yields nothing when
    // its answer comes. Until a member signs in again nothing is sent.
    quint64 session() const { return _session; }
    void endSession();
    // A member signed in: writes are sent again, in a session of their own.
    void beginSession();
    bool inSession() const { return !_sessionEnded; }
    // Writes of an ended session given up before they left (confirmed, but
    // waiting their turn), counted for the sign-in screen, which says once
    // that they were not sent; taking the count clears it.
    void notSent(int count);
    int takeNotSent() { return std::exchange(_notSent, 0); }
    // The keys of the writes an ended session cut short, on their way or
    // being checked (what may have been done), for the sign-in screen, which
    // says once what they may have changed; taking them clears them. What
    // is untold of an ended session (these and the count above) is dropped
    // when the next session begins: it is never told to another member.
    QStringList takeCutShort() { return std::exchange(_cutShort, {}); }
    // Ends for good: nothing is sent or loaded any more.
    void close();

    // The waits between the tries of a settling load (the last repeats).
    std::vector<std::chrono::milliseconds> backOff;

signals:
    void phaseChanged(const QString &key);
    // The settling load of `key` could not reach the service (`reached`
    // false), or answered and settled it (true).
    void checked(const QString &key, bool reached);
    // A write of `kind` is known done or its outcome was settled.
    void revised(const QString &kind);
    // The session ended: whatever waits to be sent in it is given up now
    // (and counted with notSent), before the screens go.
    void sessionEnded();

private:
    struct Entry {
        Phase phase = Phase::sending;
        Route route;
        Ticket ended = 0;
        quint64 serial = 0;
        bool unreachable = false;
        // An answer came (a success): only the views of the record load again.
        bool answered = false;
        // The try of its check that runs now: a later one replaces it.
        quint64 attempt = 0;
        std::size_t tries = 0;
        // The views its screen named (shownBy).
        std::vector<const QObject *> views;
        // The views the try of its check that runs now loads again.
        std::vector<const QObject *> reloads;
    };
    struct View {
        QObject *view = nullptr;
        QString kind;
        QString record;
        std::function<QCoro::Task<bool>()> reload;
        // In place of a kind and record: the paths of the writes it shows.
        QStringList paths;
        // The path its reload gets, when it said so.
        QString load;
    };
    const Entry *_find(const QString &key) const;
    QCoro::Task<std::optional<ApiResult>> _send(QString key, QString path, Send send, bool check);
    // Whether a view shows what the write `key` of `kind` changes.
    bool _shows(const View &view, const QString &key, const QString &kind) const;
    // The same by what the view said alone, not as the view a screen named.
    bool _showsOwn(const View &view, const QString &key, const QString &kind) const;
    bool _hasViews(const QString &key, const QString &kind) const;
    // Forgets `view` once it is destroyed.
    void _watch(QObject *view);
    // One try of the loads that settle the write of `key`; the next after a back-off.
    QCoro::Task<> _check(QString key, quint64 serial, quint64 attempt);
    // Lets go of the write `key`, known done or settled: the lists of its kind load again.
    void _settle(const QString &key);
    // Moves the revision of `kind`; `loaded` were just loaded again for it.
    void _revise(const QString &kind, std::vector<const QObject *> loaded);

    std::vector<View> _views;

    VelmoraApi &_api;
    QHash<QString, Entry> _held;
    QHash<QString, int> _revisions;
    // The views loaded for the revision that is told now.
    std::vector<const QObject *> _revisedLoaded;
    Ticket _clock = 0;
    quint64 _serial = 0;
    quint64 _session = 0;
    bool _sessionEnded = false;
    int _notSent = 0;
    QStringList _cutShort;
    bool _closed = false;
};

} // namespace velmora
