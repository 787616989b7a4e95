#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace velmora {

// What the website handed back to the listener at the end of a Google sign-in.
struct DeskGoogleAnswer {
    std::optional<QString> code; // the one-time code; only when it is valid
    QString verifier;            // the verifier of this attempt
    bool signup = false;         // the Google account has no service account yet
    // Why no code came: the website's error word, "failed" when it gave none,
    // "timeout" when nothing came in time; none with a code or signup.
    std::optional<QString> error;
};

// What ended an attempt.
struct DeskGoogleEnd {
    enum class Kind {
        answer,    // the browser came back (or the wait ran out): see `answer`
        cancelled, // cancel(), or the attempt was destroyed
        failure,   // the listener did not start, or the browser did not open
    };
    Kind kind = Kind::cancelled;
    DeskGoogleAnswer answer;
};

// One Google sign-in through the browser: a verifier and its S256 challenge,
// a listener of its own on the IPv4 loopback address, the browser sent to the
// site's "auth/google" page, and a wait of at most `wait` for the site to send
// the browser back to "/velmora". The listener is closed on every way out.
// The query, the code and the verifier are never logged.
class DeskGoogle : public QObject {
    Q_OBJECT

public:
    explicit DeskGoogle(QObject *parent = nullptr);
    ~DeskGoogle() override;

    // Runs the attempt once; a second call is a failure. Ends as soon as the
    // browser comes back, the wait runs out, cancel() is called or the opener
    // reports that no browser opened, whatever the opener is still doing.
    // Brings the window to the front when an answer came.
    QCoro::Task<DeskGoogleEnd> run();
    // Ends a running wait as cancelled; nothing when it is over or not begun.
    void cancel();
    // Stops the listener, dropping open connections; safe to call twice.
    void close();

    // The listener's port while it listens, else 0.
    quint16 port() const;

    // The verifier made from 32 random bytes: base64url without "=".
    static QString verifierFrom(const QByteArray &bytes);
    // The S256 challenge of a verifier: SHA-256 of its ASCII, base64url without "=".
    static QString challengeFor(const QString &verifier);

    // How long the browser may take to come back.
    std::chrono::milliseconds wait{300000};
    // How long a connection may take to send its whole request head.
    std::chrono::milliseconds silence{10000};

private:
    struct Pending;

    static QString _b64(const QByteArray &bytes);
    void _accept();
    void _read(QTcpSocket *socket, const QByteArray &head);
    void _finish(std::optional<DeskGoogleAnswer> answer);
    // The browser did not open: the wait ends as a failure.
    void _fail();

    QPointer<QTcpServer> _server;
    std::shared_ptr<Pending> _pending;
    QTimer _deadline;
    QString _verifier;
    QString _base;
    QString _lang;
    quint16 _port = 0;
    bool _started = false;
    bool _claimed = false; // a request has been taken as the answer
};

} // namespace velmora
