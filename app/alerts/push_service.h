#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

class AppState;
class Voice;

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
    void start();
    void stop();
    QCoro::Task<bool> wanted();
    QCoro::Task<> setWanted(bool on);
    // One desktop notification without payload; every failure is swallowed.
    QCoro::Task<> desktopNote(QString title, QString text);

    // The poll's interval; tests shorten it.
    int intervalMs = 30000;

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
    std::optional<QSet<QString>> _seenNotes;
    std::optional<QSet<QString>> _seenPayments;
    bool _checking = false;
    quint64 _round = 0; // moves whenever the seen sets are forgotten
    quint64 _stops = 0;
    std::optional<QString> _member; // who the seen sets belong to (the last member while signed out)
};

} // namespace velmora
