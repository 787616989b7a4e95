#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace velmora::launcher {

// One copy of the program per user at a time.
//
// The first copy holds the lock (on Linux an flock() on a file in the user's
// runtime folder, which ends with the process however it ends; on Windows the
// named mutex) and, from listen() on, listens on a local channel named for
// the user. A later copy finds the lock held, asks the running copy over the
// channel to bring its window forward, and ends: nothing of its own command
// line is passed on, and the running app is not told.
//
// The channel's main request is the line "activate", or "activate <token>"
// with the desktop's activation or startup token that the later copy was
// started with, so that the running copy may take the focus. The running
// copy answers "shown" when it brought its window forward and "not-ready"
// while it has no window to show yet, then closes the connection. The other
// request is "toast <launch>", from a copy that Windows started for a click
// on one of the app's notifications: the clicked toast's launch arguments
// (windows::IsToastLaunch) go to the running copy's click handler, which
// answers "taken", or "not-ready" while it has none; the window is not
// brought forward. Peers of another user are refused, and so is anything
// else than these requests (a longer line, a token of other characters than
// printable ASCII, launch arguments of another form).
class SingleInstance {
public:
    static constexpr const char *kRequest = "activate";
    static constexpr const char *kShown = "shown";
    static constexpr const char *kNotReady = "not-ready";
    static constexpr const char *kClick = "toast";
    static constexpr const char *kTaken = "taken";
    // The longest token passed on; the desktops' tokens are far shorter.
    static constexpr qsizetype kMaxToken = 200;

    // The request line without its line end: the token goes along when it
    // is 1 to kMaxToken printable ASCII characters without blanks.
    static QByteArray request(const QString &token);
    // The token of a request line (without its line end), empty for a bare
    // "activate"; nothing when the line is not a request.
    static std::optional<QString> tokenOf(const QByteArray &line);
    // The click line without its line end; empty when `launch` is not the
    // launch arguments of one of the app's toasts.
    static QByteArray clickRequest(const QString &launch);
    // The launch arguments of a click line (without its line end); nothing
    // when the line is not one.
    static std::optional<QString> launchOf(const QByteArray &line);
    // The token this process was started with: XDG_ACTIVATION_TOKEN, else
    // DESKTOP_STARTUP_ID. Read before the QApplication exists: Qt's X11
    // plugin removes DESKTOP_STARTUP_ID from the environment.
    static QString startupToken();

    // The names come from the environment at the time of the call (the
    // runtime folder); a QCoreApplication must exist.
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process is the first copy: it holds the lock. False
    // when another copy runs. A lock that cannot be taken for another reason
    // (no runtime folder, no rights) counts as the first copy, with one line
    // in the log.
    bool claim();
    // In the first copy, once claim() said so: listens on the channel, so
    // that later copies are heard. Apart from claim() because it costs some
    // milliseconds that the window's first frame need not wait for: until
    // then a later copy finds no one listening and ends, as it does on
    // "not-ready". False when it does not listen (no channel; or, with one
    // line in the log, the listener was refused).
    bool listen();

    // In a later copy: asks the running copy to bring its window forward,
    // passing `token` on (see request()), and gives its answer, empty when
    // there was none in time (a copy that is still starting, or none
    // listening).
    QByteArray askRunningCopy(const QString &token = {}, int timeoutMs = 3000) const;

    // In a later copy that Windows started for a click: passes the clicked
    // toast's launch arguments to the running copy, and gives its answer,
    // empty when there was none in time or when `launch` is not of a toast.
    QByteArray passClick(const QString &launch, int timeoutMs = 3000) const;

    // In the first copy: what a request does, given the request's token
    // (maybe empty); true when the window came forward. Set to nothing
    // before the window goes.
    void setComeForward(std::function<bool(const QString &token)> comeForward);
    // In the first copy: what a click line does, given its launch arguments;
    // true when the click was taken. Set to nothing before the app goes.
    void setClicked(std::function<bool(const QString &launch)> clicked);

    // The channel's name, as QLocalSocket::connectToServer takes it.
    QString channelName() const { return _channel; }

private:
    void accept();
    void answer(QLocalSocket *peer, const std::shared_ptr<QByteArray> &received);
    // Sends one line to the running copy and reads its one-line answer.
    QByteArray exchange(const QByteArray &line, int timeoutMs) const;

    QString _channel;
    QString _lockPath;
    int _lock = -1; // the lock file's descriptor while held (Linux)
    std::unique_ptr<QLocalServer> _server;
    std::function<bool(const QString &)> _comeForward;
    std::function<bool(const QString &)> _clicked;
};

} // namespace velmora::launcher
