#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <list>
#include <optional>

namespace velmora {

class AppState;
class Voice;

// The ids of one kind (notifications or payments) that the poll has seen,
// updated in place by each reply. Rule: every id of the latest reply is kept,
// and of the ids no longer listed the most recently listed ones, so that the
// set holds at most max(minWindow, 4 x the largest reply since it was made)
// ids. An id the service still lists is therefore never taken for new; an id
// it stopped listing is new again only once enough others were listed after
// it to fill the set.
class SeenIds {
public:
    static constexpr qsizetype minWindow = 100;

    bool contains(const QString &id) const { return _where.contains(id); }
    // Marks `id` as listed by the reply being read.
    void listed(const QString &id);
    // Ends the reply being read, of `entries` entries: the set is cut to the rule.
    void replyEnded(qsizetype entries);
    qsizetype size() const { return _where.size(); }
    qsizetype capacity() const;

private:
    std::list<QString> _order; // least recently listed first
    QHash<QString, std::list<QString>::iterator> _where;
    qsizetype _largestReply = 0;
};

// The 30-second alert poll: new unread notifications become desktop
// notifications, new completed payments are announced by the voice.
class PushService : public QObject {
    Q_OBJECT

public:
    PushService(AppState &state, Voice &voice, platform::Notifications *notifications, QObject *parent = nullptr);
    ~PushService() override;

    // The service that lives now (made in the app's start, gone after its shutdown).
    static PushService *instance();

    QCoro::Task<> init();
    // init has run: the poll can be started and switched.
    bool ready() const { return _ready; }
    void start();
    void stop();
    QCoro::Task<bool> wanted();
    QCoro::Task<> setWanted(bool on);
    // One desktop notification without payload; every failure is swallowed.
    QCoro::Task<> desktopNote(QString title, QString text);

    // The poll's interval; tests shorten it.
    int intervalMs = 30000;

    // The seen sets, or nothing before their first check; for tests.
    const std::optional<SeenIds> &seenNotes() const { return _seenNotes; }
    const std::optional<SeenIds> &seenPayments() const { return _seenPayments; }

signals:
    // The notification facility's start has ended, well or not.
    void desktopInitEnded();

private:
    QCoro::Task<> _start();
    QCoro::Task<> _startDesktop();
    QCoro::Task<platform::Status> _initDesktop();
    QCoro::Task<> _check();
    // The steps of one check; the failure's text, or nothing.
    QCoro::Task<std::optional<QString>> _checkSteps(quint64 round);
    void _open(std::optional<QString> payload);
    // Logs a failure to show the check's notifications once, until one shows again.
    void _noticesShown(const std::optional<QString> &failure);
    QCoro::Task<> _stopDesktop();
    // Forgets what the poll has seen and abandons a check under way.
    void _forget();
    void _stateChanged();

    AppState &_state;
    Voice &_voice;
    platform::Notifications *_notifications;

    bool _ready = false;
    bool _running = false;
    bool _starting = false;
    bool _desktopReady = false;
    bool _desktopStarting = false;
    int _nextId = 0; // never reset: the tray's notice takes its id from here too
    QTimer _timer;
    std::optional<SeenIds> _seenNotes;
    std::optional<SeenIds> _seenPayments;
    bool _checking = false;
    quint64 _round = 0; // moves whenever the seen sets are forgotten
    quint64 _stops = 0;
    std::optional<QString> _member; // who the seen sets belong to (the last member while signed out)
    std::optional<QString> _noticeFailure; // the failure to show notifications last logged
};

} // namespace velmora
