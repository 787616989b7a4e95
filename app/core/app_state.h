#pragma once

#include "core/api_exception.h"
#include "core/safe_storage.h"
#include "core/velmora_api.h"
#include "platform/platform.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// The one application state of the process: the API client, the start flags,
// who is signed in, the lock, the theme, the unread count, the current tab and
// the data-change counter. Listeners connect to `changed`, which is emitted
// synchronously by the operation that changes something.
class AppState : public QObject, public SignedOutHandler, public TokenSource {
    Q_OBJECT

public:
    AppState(const platform::PlatformServices &services, const QUrl &base, QObject *parent = nullptr);
    ~AppState() override;

    // The state that lives now (created in the app's start, gone after its shutdown).
    static AppState *instance();

    static constexpr const char *appVersion = "1.2.2";
    static constexpr int buildNumber = 5;

    SafeStorage storage;
    VelmoraApi api;
    platform::LocalAuth *auth = nullptr;
    bool ready = false;
    std::optional<QString> startError;
    bool mustUpdate = false;
    std::optional<QJsonObject> user;
    QJsonObject appInfo;
    bool lockEnabled = false;
    bool lockAvailable = false;
    bool locked = false;
    std::optional<std::chrono::milliseconds> pausedAt; // on the monotonic clock
    QString theme = QStringLiteral("system");
    int unread = 0;
    QString tab = QStringLiteral("home");
    int version = 0;

    // The monotonic clock for the time away; tests set their own.
    std::function<std::chrono::milliseconds()> monotonicNow;

    QCoro::Task<> start();
    QCoro::Task<DoneResult> refresh();
    void signedInAs(const QJsonObject &member);
    void signedOut() override;
    QCoro::Task<> logout();
    QCoro::Task<> setLang(QString lang);
    QCoro::Task<> setTheme(QString theme);
    // Asks for a verification first and changes nothing unless it succeeds.
    QCoro::Task<bool> setLock(bool on);
    // The verification of the lock. An unavailable answer clears
    // `lockAvailable` (and a success sets it again), notifying when it changes.
    QCoro::Task<platform::Verification> authenticate();
    // Opens the lock when verified; the answer says why not otherwise.
    QCoro::Task<platform::Verification> unlock();
    void paused();
    void resumed();

    bool can(const QString &permission) const;
    QString role() const;
    bool isPersonal() const;
    void goTab(const QString &id);
    // Sets the current tab without notifying the listeners: for the desktop
    // shell, which shows the chosen entry itself.
    void setTabQuietly(const QString &id);
    void setUnread(int count);
    void dataChanged();
    QString t(const QString &key) const;

    // A field of the signed-in member as text; "" when absent.
    QString userText(const QString &field) const;

    // Obtains a device token before a request when the client holds none.
    QCoro::Task<> ensureToken() override;

signals:
    void changed();
    void tokenFetched();

private:
    QCoro::Task<DoneResult> _newToken();
    QCoro::Task<> _saveToken(QString token);
    QCoro::Task<DoneResult> _hello();

    bool _starting = false;
    bool _fetchingToken = false;
};

} // namespace velmora
