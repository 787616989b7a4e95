#include "core/velmora_api.h"

#include "core/translations.h"

#include "core/json_fields.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <cstring>

namespace velmora {

namespace {

SignedOutHandler *signedOutHandler = nullptr;

// Failures below the HTTP answer: connection, name lookup, TLS, proxy, a
// broken exchange. Qt also reports some HTTP statuses as protocol errors (400
// is ProtocolInvalidOperationError); those came with a complete answer.
bool isTransportFailure(const QNetworkReply *reply)
{
    const int code = int(reply->error());
    if (code >= 1 && code < 100)
        return true;
    // A body that could not be sent again (see SentOnce) after the
    // connection closed before the answer.
    if (reply->error() == QNetworkReply::ContentReSendError)
        return true;
    // Proxy and protocol errors that came with a complete HTTP answer (a 407
    // from the server, a 400) are answers.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    return ((code >= 100 && code < 200) || (code >= 300 && code < 400)) && !answered;
}

// The body of a post or an upload, which the network layer reads once and
// can never rewind. When a connection closes before the first byte of the
// answer (the service crashed or restarted after taking the request, a
// proxy timed out, a kept-alive connection had just been closed), Qt's HTTP
// layer sends the request again by itself, and it rewinds the body for that
// first (QNonContiguousByteDevice::reset(), which calls reset() here). This
// body refuses, so Qt ends the reply with ContentReSendError instead: the
// request leaves the client at most once. (Qt may open a fresh connection
// before it asks; nothing of the request goes on it. A body given as a
// QByteArray, a QBuffer or a QHttpMultiPart always rewinds.) A redirect of a
// post that keeps its body (307, 308) ends the same way. Not sequential, so
// that Qt reads it as it sends and takes its size for Content-Length instead
// of buffering a copy of its own.
class SentOnce : public QIODevice {
public:
    SentOnce(QByteArray bytes, QObject *parent) : QIODevice(parent), _bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return _bytes.size(); }
    bool reset() override { return false; }
    bool seek(qint64 pos) override { return pos == QIODevice::pos() && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(_bytes.size()) - _read);
        if (n <= 0)
            return 0;
        std::memcpy(data, _bytes.constData() + _read, std::size_t(n));
        _read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _bytes;
    qint64 _read = 0;
};

QString quotedFormValue(QString value)
{
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

struct VelmoraApi::Outcome {
    bool transportFailed = false;
    int status = 0;
    QByteArray body;
    std::optional<ApiException> localFailure; // the request could not even be built
};

// One attempt's wait for its reply: it ends when the reply finishes, when
// the deadline passes, or when the client closes. The first two resume the
// waiting call from the event loop (never inside the network code's own
// signal); a close resumes it at once, so that no call of a closed client is
// left suspended. A call whose coroutine is destroyed while waiting is never
// resumed.
class VelmoraApi::ReplyWait {
public:
    static std::shared_ptr<ReplyWait> make(QNetworkReply *reply, std::chrono::milliseconds limit)
    {
        auto wait = std::make_shared<ReplyWait>();
        const std::weak_ptr<ReplyWait> weak = wait;
        wait->_timer.setSingleShot(true);
        QObject::connect(&wait->_timer, &QTimer::timeout, [weak] { later(weak, false); });
        QObject::connect(reply, &QNetworkReply::finished, &wait->_timer, [weak] { later(weak, true); });
        wait->_timer.start(limit);
        return wait;
    }

    // Ends the wait and resumes the call: finished in time, or not.
    void end(bool finished)
    {
        if (_done)
            return;
        _done = true;
        _finished = finished;
        _timer.stop();
        if (std::coroutine_handle<> waiter = std::exchange(_waiter, {}))
            waiter.resume();
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<ReplyWait> wait) : _wait(std::move(wait)) {}
        ~Awaiter()
        {
            // Destroyed while suspended: the coroutine is going away.
            if (_handle && _wait->_waiter == _handle)
                _wait->_waiter = {};
        }
        bool await_ready() const noexcept { return _wait->_done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept
        {
            _handle = handle;
            _wait->_waiter = handle;
        }
        bool await_resume() noexcept
        {
            _handle = {};
            return _wait->_finished;
        }

    private:
        std::shared_ptr<ReplyWait> _wait;
        std::coroutine_handle<> _handle;
    };

private:
    static void later(const std::weak_ptr<ReplyWait> &weak, bool finished)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, finished] {
                if (const std::shared_ptr<ReplyWait> wait = weak.lock())
                    wait->end(finished);
            },
            Qt::QueuedConnection);
    }

    QTimer _timer;
    std::coroutine_handle<> _waiter;
    bool _done = false;
    bool _finished = false;
};

std::optional<QString> handleApiError(const ApiException &error)
{
    if (error.signIn) {
        if (signedOutHandler)
            signedOutHandler->signedOut();
        return std::nullopt;
    }
    return error.message;
}

void setSignedOutHandler(SignedOutHandler *handler)
{
    signedOutHandler = handler;
}

VelmoraApi::VelmoraApi(const QUrl &base)
    : _base(acceptableBase(base) ? base : QUrl())
    , _client(std::make_unique<QNetworkAccessManager>())
{
    _client->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    _client->setStrictTransportSecurityEnabled(true);
}

VelmoraApi::~VelmoraApi()
{
    close();
}

void VelmoraApi::close()
{
    _closed = true;
    // Wake every caller still waiting: each gets the no-connection failure.
    const auto pending = _inFlight;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        it.key()->abort();
        it.value()->end(false);
    }
}

bool VelmoraApi::acceptableBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty() || !base.path().endsWith(QLatin1Char('/')))
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = base.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QUrl VelmoraApi::_uri(const QString &path) const
{
    if (_base.isEmpty())
        return QUrl();
    return QUrl(_base.toString() + QLatin1String("api/app/") + path, QUrl::StrictMode);
}

QNetworkRequest VelmoraApi::_request(const QString &path) const
{
    QNetworkRequest request(_uri(path));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Velmora-Lang", lang.toUtf8());
    request.setRawHeader("X-Velmora-Device", device.toUtf8());
    if (token && !token->isEmpty())
        request.setRawHeader("X-Velmora-Token", token->toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 3);
    return request;
}

JsonField JsonField::objects(std::vector<JsonBody> list)
{
    JsonField field;
    field._list = std::make_shared<const std::vector<JsonBody>>(std::move(list));
    return field;
}

QByteArray VelmoraApi::encodeBody(const JsonBody &body)
{
    QByteArray text("{");
    bool first = true;
    for (const auto &[key, value] : body) {
        if (!first)
            text += ',';
        first = false;
        // A one-element array gives the JSON form of a key or a value.
        QByteArray k = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        text += k.mid(1, k.size() - 2);
        text += ':';
        if (const std::vector<JsonBody> *list = value.list()) {
            text += '[';
            for (std::size_t i = 0; i < list->size(); ++i) {
                if (i > 0)
                    text += ',';
                text += encodeBody(list->at(i));
            }
            text += ']';
            continue;
        }
        QByteArray v = QJsonDocument(QJsonArray{value.value()}).toJson(QJsonDocument::Compact);
        text += v.mid(1, v.size() - 2);
    }
    text += '}';
    return text;
}

QCoro::Task<ApiResult> VelmoraApi::get(QString path)
{
    return _sendReply(Kind::Get, std::move(path), {}, {}, {}, true, timeout);
}

QCoro::Task<Result<ReplyWithBody>> VelmoraApi::getWithBody(QString path)
{
    co_return co_await _send(Kind::Get, std::move(path), {}, {}, {}, true, timeout);
}

QCoro::Task<ApiResult> VelmoraApi::post(const WritePass &, QString path, JsonBody body)
{
    return _sendReply(Kind::Post, std::move(path), encodeBody(body), {}, {}, false, timeout);
}

QCoro::Task<ApiResult> VelmoraApi::upload(const WritePass &, QString path, FormFields fields, FileFields files)
{
    return _sendReply(Kind::Upload, std::move(path), {}, std::move(fields), std::move(files), false, uploadTimeout);
}

QCoro::Task<ApiResult> VelmoraApi::postNotAWrite(QString path, JsonBody body)
{
    return _sendReply(Kind::Post, std::move(path), encodeBody(body), {}, {}, false, timeout);
}

QCoro::Task<ApiResult> VelmoraApi::_sendReply(Kind kind, QString path, QByteArray body, FormFields fields,
                                              FileFields files, bool retry, std::chrono::milliseconds limit)
{
    co_return _replyOf(co_await _send(kind, std::move(path), std::move(body), std::move(fields), std::move(files),
                                      retry, limit));
}

QCoro::Task<std::optional<QByteArray>> VelmoraApi::fetch(QUrl address, qint64 maxBytes)
{
    const QString scheme = address.scheme().toLower();
    if (_closed || !address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return std::nullopt;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 3);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = _client->get(request);
    // A body past the limit is not read to its end: the answer is dropped
    // as soon as its declared length or what arrived says so.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > maxBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
        if (received > maxBytes)
            reply->abort();
    });

    const std::shared_ptr<ReplyWait> wait = ReplyWait::make(reply, timeout);
    _inFlight.insert(reply, wait);
    const bool finished = co_await ReplyWait::Awaiter(wait);
    _inFlight.remove(reply);
    std::optional<QByteArray> body;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!finished) {
        reply->abort();
    } else if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        QByteArray bytes = reply->readAll();
        // Cut short by a closed connection, as in _attempt.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool whole = !declared.isValid() || !reply->rawHeader("Content-Encoding").isEmpty()
                           || bytes.size() >= declared.toLongLong();
        if (whole && bytes.size() <= maxBytes)
            body = std::move(bytes);
    }
    reply->deleteLater();
    co_return body;
}

ApiResult VelmoraApi::_replyOf(Result<ReplyWithBody> sent)
{
    if (!sent)
        return sent.error();
    return std::move(sent.value().reply);
}

QCoro::Task<Result<ReplyWithBody>> VelmoraApi::_send(Kind kind, QString path, QByteArray body, FormFields fields,
                                                     FileFields files, bool retry, std::chrono::milliseconds limit)
{
    if (tokenSource && !_closed && (!token || token->isEmpty()) && path != QLatin1String("app/hello"))
        co_await tokenSource->ensureToken();
    Outcome outcome = co_await _attempt(kind, path, body, fields, files, limit);
    if (outcome.transportFailed && retry && !_closed)
        outcome = co_await _attempt(kind, path, body, fields, files, limit);
    if (outcome.localFailure)
        co_return *outcome.localFailure;
    if (outcome.transportFailed)
        co_return _noConnection(lang);
    ApiResult read = _read(outcome.status, outcome.body);
    if (!read && read.error().foreign && kind != Kind::Get)
        if (std::optional<ApiException> large = _tooLarge(lang, outcome.status, files))
            co_return *large;
    if (!read)
        co_return read.error();
    co_return ReplyWithBody{std::move(read.value()), std::move(outcome.body)};
}

QCoro::Task<VelmoraApi::Outcome> VelmoraApi::_attempt(Kind kind, QString path, QByteArray body,
                                                      FormFields fields, FileFields files,
                                                      std::chrono::milliseconds limit)
{
    Outcome outcome;
    QNetworkRequest request = _request(path);
    if (_closed || !request.url().isValid()) {
        outcome.transportFailed = true;
        co_return outcome;
    }

    QNetworkReply *reply = nullptr;
    switch (kind) {
    case Kind::Get:
        reply = _client->get(request);
        break;
    case Kind::Post:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        break;
    case Kind::Upload: {
        // multipart/form-data: text fields, then files, each part between
        // boundary lines; a random boundary no content holds.
        const QByteArray boundary =
            "velmora-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
            QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        QByteArray form;
        auto part = [&form, &boundary](const QByteArray &headers, const QByteArray &content) {
            form += "--" + boundary + "\r\n" + headers + "\r\n" + content + "\r\n";
        };
        for (const auto &[name, value] : fields)
            part("Content-Disposition: form-data; name=" + quotedFormValue(name).toUtf8() + "\r\n", value.toUtf8());
        for (const auto &[name, paths] : files) {
            for (const QString &filePath : paths) {
                QFile file(filePath);
                if (!file.open(QIODevice::ReadOnly)) {
                    outcome.localFailure = _unreadableFile(lang, QFileInfo(filePath).fileName());
                    co_return outcome;
                }
                part("Content-Disposition: form-data; name=" + quotedFormValue(name).toUtf8() + "; filename=" +
                         quotedFormValue(QFileInfo(filePath).fileName()).toUtf8() +
                         "\r\nContent-Type: application/octet-stream\r\n",
                     file.readAll());
            }
        }
        form += "--" + boundary + "--\r\n";
        request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
        body = std::move(form);
        break;
    }
    }
    if (kind != Kind::Get) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto *once = new SentOnce(std::move(body), nullptr);
        reply = _client->post(request, once);
        once->setParent(reply);
    }

    const std::shared_ptr<ReplyWait> wait = ReplyWait::make(reply, limit);
    _inFlight.insert(reply, wait);
    const bool finished = co_await ReplyWait::Awaiter(wait);
    _inFlight.remove(reply);
    if (!finished) {
        // Past the deadline the request is aborted, which closes its
        // connection: a hung one would otherwise hold one of the few
        // connections per host that later requests wait for. The service may
        // have acted on it all the same.
        outcome.transportFailed = true;
        reply->abort();
    } else if (isTransportFailure(reply)) {
        outcome.transportFailed = true;
    } else {
        outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        outcome.body = reply->readAll();
        // When the service closes the connection while a request body is
        // still being sent, Qt can end the reply without an error after part
        // of the answer: a body shorter than its declared length is a broken
        // exchange, not an answer. (A compressed body's length is that of the
        // compressed bytes, so it is left to the reader.)
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
            && outcome.body.size() < declared.toLongLong()) {
            outcome.transportFailed = true;
            outcome.body.clear();
        }
    }
    reply->deleteLater();
    co_return outcome;
}

ApiException VelmoraApi::_noConnection(const QString &language)
{
    return ApiException{language == QLatin1String("en") ? QStringLiteral("No connection. Check your internet.")
                                                    : QStringLiteral("Hakuna mtandao. Angalia intaneti yako."),
                        false, false, {}, true};
}

ApiException VelmoraApi::_unreadableFile(const QString &language, const QString &name)
{
    // The system's own reason would be in its language, not the member's.
    return ApiException{language == QLatin1String("en")
                            ? QStringLiteral("The file %1 could not be read. Choose it again.").arg(name)
                            : QStringLiteral("Faili %1 halikuweza kusomwa. Lichague tena.").arg(name),
                        false, false, {}};
}

std::optional<ApiException> VelmoraApi::_tooLarge(const QString &language, int status, const FileFields &files)
{
    // A gateway in front of the service turned the request away before it
    // reached it, for its size (413, 414, 431): nothing was done, and the
    // member can send it again smaller. Any other page is no answer.
    if (status != 413 && status != 414 && status != 431)
        return std::nullopt;
    const auto picture = [](const QString &file) {
        const QString suffix = file.section(QLatin1Char('.'), -1).toLower();
        return QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
                           QStringLiteral("gif"), QStringLiteral("bmp")}
            .contains(suffix);
    };
    bool anyFile = false;
    bool anyPicture = false;
    for (const auto &[field, names] : files)
        for (const QString &name : names) {
            anyFile = true;
            anyPicture = anyPicture || picture(name);
        }
    const QString key = anyPicture ? QStringLiteral("too_large_picture")
                        : anyFile  ? QStringLiteral("too_large_file")
                                   : QStringLiteral("too_large_text");
    return ApiException{velmora::tr(language, key), false, false, {}};
}

ApiException VelmoraApi::unreadable(const QString &language)
{
    return ApiException{language == QLatin1String("en")
                            ? QStringLiteral("The server gave an answer that could not be read.")
                            : QStringLiteral("Seva imejibu kitu kisichosomeka."),
                        false, false, {}};
}

ApiResult VelmoraApi::_read(int status, const QByteArray &body) const
{
    // Not the service's own answer (a gateway's page among them), whatever its status.
    ApiException cannotRead = unreadable(lang);
    cannotRead.foreign = true;
    // Stateless: a sequence cut off at the end of the body is an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (body.isEmpty() || decoder.hasError())
        return cannotRead;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return cannotRead;

    const QJsonObject reply = document.object();
    if (fieldTrue(reply, "success"))
        return reply;

    QString message = fieldText(reply, "message").trimmed();
    if (message.isEmpty())
        message = QLatin1String("Error ") + QString::number(status);
    return ApiException{message, fieldTrue(reply, "sign_in"), fieldTrue(reply, "new_token"), reply};
}

} // namespace velmora
