/*
 * Runs one browser-based Google sign-in for the desktop app. run() makes a random verifier and its
 * SHA-256 challenge, listens on a free loopback port, opens the site's page with the port,
 * challenge and language, and then suspends on a Pending. Connections pass through _accept, which
 * gathers each request head under a size and time limit, and _read, which checks the head and
 * takes the first GET to /velmora with a matching Host as the answer, replying with a redirect
 * back to the site. The deadline, cancel(), a failed opener and the destructor all end the same
 * Pending, and the first end wins; run() then closes the listener and returns it.
 */
#include "shell/desk_google.h"

#include "core/app_state.h"
#include "core/url_value.h"
#include "ui/common/links.h"
#include "ui/common/services.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <array>
#include <coroutine>
#include <utility>

namespace velmora {

namespace {

// A head, counting its closing empty line, may be at most 8192 bytes: one whose blank line ends at
// byte 8192 is read, and one that ends later is dropped.
constexpr qsizetype kMaxHead = 8 * 1024;

// The parts of a request head that decide whether it may end the wait.
struct RequestHead {
    QByteArray method;
    QByteArray path;
    QByteArray query;
    QList<QByteArray> hosts; // every Host header's value
};

// True for the characters HTTP allows in a token: letters, digits and the listed symbols.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// An empty text is no token, so an empty method or header name fails.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Tab is the one byte below 0x20 let through; DEL also counts as a control character.
bool hasControl(QByteArrayView text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return true;
    return false;
}

// An HTTP/1.x request head ending in an empty line, or none when it is not one.
std::optional<RequestHead> readHead(const QByteArray &head)
{
    // Every line must end in CRLF; a bare LF stays inside its line, where the token and control
    // checks below reject it.
    QList<QByteArrayView> lines;
    qsizetype from = 0;
    while (from < head.size()) {
        const qsizetype end = head.indexOf("\r\n", from);
        if (end < 0)
            return std::nullopt;
        lines << QByteArrayView(head).sliced(from, end - from);
        from = end + 2;
    }
    // For "GET / HTTP/1.1\r\n\r\n" the lines are the request line and a final empty one; fewer
    // lines, or a last line with text, is not a complete head.
    if (lines.size() < 2 || !lines.last().isEmpty())
        return std::nullopt;
    lines.removeLast();

    // A double space or a tab between the parts changes the count or breaks a token, so such a
    // request line is refused.
    const QList<QByteArray> parts = lines.first().toByteArray().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') || hasControl(parts[1]) ||
        (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
        return std::nullopt;
    RequestHead out;
    out.method = parts[0];
    // For "/velmora?code=ab" the path is "/velmora" and the query is "code=ab"; with no '?' the
    // query is empty.
    const qsizetype mark = parts[1].indexOf('?');
    out.path = mark < 0 ? parts[1] : parts[1].left(mark);
    out.query = mark < 0 ? QByteArray() : parts[1].mid(mark + 1);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // colon <= 0 refuses a line with no colon or one that starts with a colon; a space before
        // the colon fails the token check.
        if (colon <= 0 || !isToken(line.first(colon)) || hasControl(line.sliced(colon + 1)))
            return std::nullopt;
        // Every Host line is collected, so _read can refuse a request that carries two.
        if (line.first(colon).compare("host", Qt::CaseInsensitive) == 0)
            out.hosts << line.sliced(colon + 1).trimmed().toByteArray();
    }
    return out;
}

bool isCode(const QString &code)
{
    // Only exactly 48 lowercase hex characters count as a code; anything else is treated as no
    // code.
    if (code.size() != 48)
        return false;
    for (const QChar c : code)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// Writes the whole answer, then closes the connection once it is sent.
void answerAndClose(QTcpSocket *socket, const QByteArray &answer)
{
    // disconnectFromHost closes only after the written bytes are sent, which is why _read ends the
    // wait on disconnected.
    socket->write(answer);
    socket->disconnectFromHost();
}

// Sent to every request except the awaited one, including any that arrive after the answer was
// claimed.
const QByteArray kNotFound = "HTTP/1.1 404 Not Found\r\ncontent-length: 0\r\nconnection: close\r\n\r\n";

} // namespace

// The one-shot wait of run(): ended once (with an answer, or none for a
// cancel), and the waiting coroutine resumed from the event loop, never
// inside the socket, timer or caller that ended it. It outlives the attempt
// when that is destroyed during the wait.
struct DeskGoogle::Pending {
    // value is set once and never replaced; waiter is the coroutine suspended on it, if one is.
    std::optional<DeskGoogleEnd> value;
    std::coroutine_handle<> waiter;

    static void end(const std::shared_ptr<Pending> &pending, DeskGoogleEnd end)
    {
        // A null pending or a second end is ignored, so the first of timeout, cancel, failure or
        // answer wins.
        if (!pending || pending->value)
            return;
        pending->value = std::move(end);
        // The queued call holds only a weak pointer: if every owner has dropped the Pending before
        // it runs, nothing is resumed.
        const std::weak_ptr<Pending> weak = pending;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (const std::shared_ptr<Pending> alive = weak.lock())
                    if (std::coroutine_handle<> waiter = std::exchange(alive->waiter, {}))
                        waiter.resume();
            },
            Qt::QueuedConnection);
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Pending> pending) : _pending(std::move(pending)) {}
        ~Awaiter()
        {
            // Destroyed while suspended: the coroutine is going away.
            if (_handle && _pending->waiter == _handle)
                _pending->waiter = {};
        }
        bool await_ready() const noexcept { return _pending->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept
        {
            _handle = handle;
            _pending->waiter = handle;
        }
        DeskGoogleEnd await_resume()
        {
            _handle = {};
            return *_pending->value;
        }

    private:
        std::shared_ptr<Pending> _pending;
        std::coroutine_handle<> _handle;
    };
};

DeskGoogle::DeskGoogle(QObject *parent) : QObject(parent)
{
    _deadline.setSingleShot(true);
    // Running out of time ends the wait as an answer, not a failure: no code, the verifier, and
    // error "timeout".
    connect(&_deadline, &QTimer::timeout, this, [this] {
        _finish(DeskGoogleAnswer{std::nullopt, _verifier, false, QStringLiteral("timeout")});
    });
}

DeskGoogle::~DeskGoogle()
{
    // Ends a running wait as cancelled before closing; the resumed coroutine then finds its
    // QPointer null.
    _finish(std::nullopt);
    close();
}

QString DeskGoogle::_b64(const QByteArray &bytes)
{
    // 32 bytes give 43 characters without padding, and so does a SHA-256 digest.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString DeskGoogle::verifierFrom(const QByteArray &bytes)
{
    return _b64(bytes);
}

QString DeskGoogle::challengeFor(const QString &verifier)
{
    return _b64(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

quint16 DeskGoogle::port() const
{
    // _port keeps its value after close, so only the listening check brings this back to 0.
    return _server && _server->isListening() ? _port : 0;
}

QCoro::Task<DeskGoogleEnd> DeskGoogle::run()
{
    const DeskGoogleEnd failed{DeskGoogleEnd::Kind::failure, {}};
    // A second run fails at once and leaves the first attempt's state untouched.
    if (_started)
        co_return failed;
    _started = true;
    // Tells, after the await, whether this object was destroyed while suspended.
    const QPointer<DeskGoogle> self(this);

    // Eight 32-bit words supply the verifier's 32 random bytes from the system generator.
    std::array<quint32, 8> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    _verifier = verifierFrom(QByteArray(reinterpret_cast<const char *>(random.data()), sizeof random));
    const QString challenge = challengeFor(_verifier);

    _server = new QTcpServer(this);
    // Port 0 lets the system pick a free port, which is then read back into _port.
    if (!_server->listen(QHostAddress::LocalHost, 0)) {
        close();
        co_return failed;
    }
    _port = _server->serverPort();
    connect(_server, &QTcpServer::newConnection, this, &DeskGoogle::_accept);

    // The language of this moment goes into the page and every redirect.
    _pending = std::make_shared<Pending>();
    // This local copy keeps the Pending alive for the await even if the object goes away.
    const std::shared_ptr<Pending> pending = _pending;
    const AppState *state = AppState::instance();
    // Without an AppState the base is empty and the language falls back to "sw".
    _base = state ? state->api.base().toString() : QString();
    _lang = state ? state->api.lang : QStringLiteral("sw");

    // For port 51234 this is base + "auth/google?app=1&port=51234&challenge=...&lang=...", with
    // the challenge and language passed through urlValue.
    const QString page = _base + QStringLiteral("auth/google?app=1&port=") + QString::number(_port) +
                         QStringLiteral("&challenge=") + urlValue(challenge) + QStringLiteral("&lang=") +
                         urlValue(_lang);
    // The wait runs while the system's opener tries one browser after
    // another: the browser may come back, or the member cancel, before the
    // opener says how it went. An opener that says it opened nothing ends
    // the attempt then and there, since nobody would ever come back.
    _deadline.start(wait);
    // _fail ignores a report that arrives after the wait has already ended.
    QCoro::connect(openUri(page), this, [this](bool opened) {
        if (!opened)
            _fail();
    });

    const DeskGoogleEnd end = co_await Pending::Awaiter(pending);
    if (!self)
        co_return DeskGoogleEnd{}; // destroyed meanwhile: its destructor closed the listener
    // Needed for the answer and deadline paths, which do not close the listener themselves;
    // close() may safely run a second time.
    close();
    if (end.kind == DeskGoogleEnd::Kind::answer) {
        // Back from the browser: the window comes to the front.
        if (platform::WindowControl *window = services().window) {
            window->show();
            window->focus();
        }
    }
    co_return end;
}

void DeskGoogle::cancel()
{
    _finish(std::nullopt);
}

void DeskGoogle::close()
{
    _deadline.stop();
    // _server is cleared first, so port(), _accept and a second close all see no listener.
    QTcpServer *server = _server.data();
    _server = nullptr;
    if (!server)
        return;
    server->close();
    // Accepted sockets are the server's children; cutting their links to this first keeps abort's
    // disconnected signal from reaching _finish.
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>()) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
    // Deleting the server later also deletes the sockets that are its children.
    server->deleteLater();
}

void DeskGoogle::_finish(std::optional<DeskGoogleAnswer> answer)
{
    // Only a wait that has begun and not yet ended is affected, so a call before run or after any
    // end does nothing.
    if (!_pending || _pending->value)
        return;
    _deadline.stop();
    if (answer)
        Pending::end(_pending, DeskGoogleEnd{DeskGoogleEnd::Kind::answer, std::move(*answer)});
    else
        Pending::end(_pending, DeskGoogleEnd{});
}

void DeskGoogle::_fail()
{
    if (!_pending || _pending->value)
        return;
    _deadline.stop();
    Pending::end(_pending, DeskGoogleEnd{DeskGoogleEnd::Kind::failure, {}});
    // Unlike _finish, this closes the listener at once.
    close();
}

void DeskGoogle::_accept()
{
    // A queued newConnection can arrive after close; with no server it does nothing.
    if (!_server)
        return;
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        // A head that does not arrive whole in time, or grows past the
        // limit, is dropped without an answer.
        auto *silent = new QTimer(socket);
        silent->setSingleShot(true);
        connect(silent, &QTimer::timeout, socket, &QTcpSocket::abort);
        silent->start(silence);
        // The socket deletes itself once disconnected, taking its timer and its connections with
        // it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection buffers its own head; the shared pointer lets the lambda own it.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, silent, head] {
            if (!silent->isActive())
                return; // the head was read already
            // At most kMaxHead + 4 bytes are ever buffered; anything beyond stays unread in the
            // socket.
            head->append(socket->read(kMaxHead + 4 - head->size()));
            const qsizetype end = head->indexOf("\r\n\r\n");
            // A blank line that ends past the limit, say at byte 8194, fails this test and is
            // aborted below.
            if (end >= 0 && end + 4 <= kMaxHead) {
                silent->stop();
                _read(socket, head->left(end + 4));
            } else if (head->size() >= kMaxHead) {
                socket->abort();
            }
        });
    }
}

void DeskGoogle::_read(QTcpSocket *socket, const QByteArray &head)
{
    const std::optional<RequestHead> request = readHead(head);
    if (!request) {
        socket->abort();
        return;
    }
    const QByteArray port = QByteArray::number(_port);
    const bool ours = request->hosts.size() == 1 &&
                      (request->hosts.first().compare("127.0.0.1:" + port, Qt::CaseInsensitive) == 0 ||
                       request->hosts.first().compare("localhost:" + port, Qt::CaseInsensitive) == 0);
    // This fails once an end is set or a request has been claimed, so later requests get the 404.
    const bool waiting = _pending && !_pending->value && !_claimed;
    if (request->method != "GET" || request->path != "/velmora" || !ours || !waiting) {
        answerAndClose(socket, kNotFound);
        return;
    }
    // The claim is made before the redirect goes out, so a second request that arrives before this
    // socket closes is refused.
    _claimed = true;

    const QUrlQuery query(QString::fromUtf8(request->query));
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    DeskGoogleAnswer answer;
    answer.verifier = _verifier;
    // An invalid code counts as none, and signup counts only without a code. An error is set only
    // when neither came: the site's word if the parameter is present, even empty, otherwise
    // "failed".
    if (isCode(code))
        answer.code = code;
    answer.signup = !answer.code && query.queryItemValue(QStringLiteral("signup"), QUrl::FullyDecoded) == QLatin1String("1");
    if (!answer.code && !answer.signup) {
        const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        answer.error = query.hasQueryItem(QStringLiteral("error")) ? error : QStringLiteral("failed");
    }

    QString location;
    // Signup sends the browser to get-started. Otherwise app_done is "ok" with a code, "cancelled"
    // only for that error word, and "failed" for every other error.
    if (answer.signup) {
        location = _base + QStringLiteral("get-started?lang=") + urlValue(_lang);
    } else {
        const QString done = answer.code ? QStringLiteral("ok")
                             : answer.error == QLatin1String("cancelled") ? QStringLiteral("cancelled")
                                                             : QStringLiteral("failed");
        location = _base + QStringLiteral("auth/google?app_done=") + done + QStringLiteral("&lang=") + urlValue(_lang);
    }

    // The redirect is sent and its connection closed before the wait ends.
    connect(socket, &QTcpSocket::disconnected, this, [this, answer] { _finish(answer); });
    answerAndClose(socket, "HTTP/1.1 302 Found\r\nlocation: " + location.toUtf8() +
                               "\r\ncache-control: no-store\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
    // If the socket is already closed, disconnected may have fired during answerAndClose; _finish
    // ignores the repeated call either way.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        _finish(answer);
}

} // namespace velmora
