#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace velmora::platform_linux {

// One connection to speech-dispatcher over its local socket, in the service's
// own text protocol. Written for a service that may misbehave in every way:
// it may be stopped, end at any moment (also in the middle of a reply), be
// starting or ending while we connect, or be a socket that takes the
// connection and never says a word. So:
// - every wait is bounded by a limit the caller gives; a reply that does not
//   come in time closes the connection (a late reply would be read as the
//   answer to the next command);
// - a write never raises SIGPIPE, and nothing is read that was not checked;
// - no thread is started: news of texts (begun, ended, cancelled) is read
//   with the replies, or by readNews() when the socket has something to read.
// Used on one thread, except cutOff(), which may come from any thread.
class SsipConnection {
public:
    struct Reply {
        int code = 0; // 0: none came, the connection is closed
        QList<QByteArray> lines; // the data lines, without their "NNN-"
        bool ok() const { return code >= 200 && code < 300; }
    };
    // News of a text: 701 begun, 702 ended, 703 cancelled (and others).
    struct News {
        int code = 0;
        qint64 message = 0;
    };
    enum class Failure {
        None,
        NoService,  // nothing listens on the socket, and it could not be started
        NotAnswering, // a reply did not come in time
        // A start of the service did not finish: ours (or another
        // program's, which ours found under way) did not come up by the
        // limit (slowed, or stopped), or ours was killed. A later start may
        // well come up.
        StartUnfinished,
        Closed,     // the service closed the connection, or it was cut off
        Garbled,    // the service said something that is not its protocol
    };

    // The socket of the session's speech-dispatcher: SPEECHD_ADDRESS's
    // "unix_socket:PATH" when set, else the service's place in the runtime
    // folder. Read at each call.
    static QString socketPath();

    // Connects and names the client. With `start`, a service that is not
    // running is started as its own tools do (it ends by itself once no
    // client is left); a start still under way from an earlier connect is
    // waited for rather than doubled. Null on failure, with the reason in
    // `why` and `error`.
    static std::unique_ptr<SsipConnection> open(const QByteArray &component, bool start,
                                                std::chrono::milliseconds limit, Failure *why, QString *error);
    ~SsipConnection();
    SsipConnection(const SsipConnection &) = delete;
    SsipConnection &operator=(const SsipConnection &) = delete;

    // Sends a command and reads its reply, within the limit.
    Reply command(const QByteArray &line, std::chrono::milliseconds limit);
    // Hands a text over; the reply's first line is the text's id.
    Reply speak(const QString &text, std::chrono::milliseconds limit);
    // Reads what has come, without waiting; news goes to the listener. A
    // connection found closed stays closed.
    void readNews();
    // Told of news met in a reply or by readNews(), on this connection's thread.
    void setNewsListener(std::function<void(const News &)> listener) { _onNews = std::move(listener); }

    int socket() const { return _socket; }
    bool closed() const { return _failure.load() != Failure::None; }
    Failure failure() const { return _failure.load(); }
    QString failureText() const;

    // From any thread: ends the connection at once. A call waiting on it
    // returns; the service reads it as closed and drops what it was handed.
    void cutOff();

private:
    explicit SsipConnection(int socket);
    bool send(const QByteArray &data, std::chrono::steady_clock::time_point deadline);
    // One whole line (without "\r\n") into `line`; false when none came.
    bool readLine(QByteArray *line, std::chrono::steady_clock::time_point deadline);
    // Takes what the socket holds; false on an end or an error.
    bool fill();
    // One line of news or of a reply; true when it ended the reply.
    bool take(const QByteArray &line, Reply *reply);
    // The reply to what was just sent, read until `deadline`; none when it
    // did not come whole by then.
    Reply awaitReply(std::chrono::steady_clock::time_point deadline);
    Reply replied(const Reply &reply);
    void fail(Failure failure);

    const int _socket;
    std::atomic<Failure> _failure{Failure::None};
    QByteArray _buffer;
    News _news; // being read
    bool _inNews = false;
    int _newsLines = 0;
    std::function<void(const News &)> _onNews;
};

} // namespace velmora::platform_linux
