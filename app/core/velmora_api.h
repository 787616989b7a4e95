#pragma once

#include "core/api_exception.h"

#include <QJsonValue>
#include <QPointer>
#include <QHash>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <type_traits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace velmora {

class JsonField;
// A JSON object whose fields keep the order the caller gives them.
using JsonBody = std::vector<std::pair<QString, JsonField>>;

// The value of one field of a JsonBody: any JSON value as it is, or a list of
// objects whose own fields keep their order too (a QJsonObject sorts its keys).
class JsonField {
public:
    template <typename T>
        requires std::is_constructible_v<QJsonValue, T>
    JsonField(T &&value) : _value(std::forward<T>(value))
    {
    }

    static JsonField objects(std::vector<JsonBody> list);

    // The plain value (null for a list of objects).
    const QJsonValue &value() const { return _value; }
    // The list of objects, or null for a plain value.
    const std::vector<JsonBody> *list() const { return _list.get(); }

private:
    JsonField() = default;

    QJsonValue _value;
    std::shared_ptr<const std::vector<JsonBody>> _list;
};
// Text fields of a multipart form, in order.
using FormFields = std::vector<std::pair<QString, QString>>;
// File fields of a multipart form: field name to local file paths, in order.
using FileFields = std::vector<std::pair<QString, QStringList>>;

// An accepted reply together with the body it was read from, for a caller
// that writes numbers as the service wrote them (the reader makes 12.0 and
// 12 alike).
struct ReplyWithBody {
    ApiReply reply;
    QByteArray body;
};

// What the app's writes (core/writes.h) hand to each post or upload they
// send: VelmoraApi's post and upload take it, and only the writes can make
// one, so that no write reaches the service past them. A test of the client
// itself makes its own by deriving from it; the app never does (scripts/
// check-writes says so).
class WritePass {
    friend class Writes;

public:
    WritePass(const WritePass &) = delete;
    WritePass &operator=(const WritePass &) = delete;

protected:
    WritePass() = default;
};

// Asked before a request is sent while the client holds no device token.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual QCoro::Task<> ensureToken() = 0;
};

// The one client of the service's JSON API. Every call yields the decoded
// reply object or the ApiException that ended it.
class VelmoraApi {
public:
    // `base` is the site's address; it must be https, or http on a loopback host.
    explicit VelmoraApi(const QUrl &base);
    ~VelmoraApi();
    VelmoraApi(const VelmoraApi &) = delete;
    VelmoraApi &operator=(const VelmoraApi &) = delete;

    QCoro::Task<ApiResult> get(QString path);
    // get() that also gives the body of the accepted reply.
    QCoro::Task<Result<ReplyWithBody>> getWithBody(QString path);
    // A write's post of `body` or upload of a form: only with the pass of
    // the app's writes, which send every write (core/writes.h).
    QCoro::Task<ApiResult> post(const WritePass &pass, QString path, JsonBody body = {});
    QCoro::Task<ApiResult> upload(const WritePass &pass, QString path, FormFields fields, FileFields files);
    // The one other door, for a post that is no write a second press could
    // double, so it needs no hold and no check: marking read, a dismissal,
    // the assistant's question, the gate's check-in (which has its own rule
    // for a lost answer: the ticket is checked again), and this device's
    // sign-in, code and sign-out. Every other post is a write. Its users are
    // listed in scripts/check-writes.
    QCoro::Task<ApiResult> postNotAWrite(QString path, JsonBody body = {});

    // The body of a plain GET of `address` through the client's network
    // manager, without the service's headers and cookies (the device token
    // never goes to another host): only for an http or https address with a
    // host, answered with a 2xx status within the deadline, at most `maxBytes`
    // long. Nothing otherwise; never repeated.
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl address, qint64 maxBytes);

    // Ends the client's work for good: every caller still waiting gets the
    // no-connection failure before close() returns, and nothing is sent any
    // more, no second attempt either. The destructor closes too; an owner
    // whose callers use more of it closes first.
    void close();
    // Whether callers are still waiting for an answer.
    bool waiting() const { return !_inFlight.isEmpty(); }

    // Whether the site address may carry the device token.
    static bool acceptableBase(const QUrl &base);

    QUrl base() const { return _base; }
    std::optional<QString> token;
    QString lang = QStringLiteral("sw");
    QString device = QStringLiteral("Windows app");
    // Supplies a token to requests sent without one ("app/hello" excepted).
    TokenSource *tokenSource = nullptr;

    // Deadlines for the whole answer of one attempt.
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds uploadTimeout{150000};

    // The body text of a JSON post.
    static QByteArray encodeBody(const JsonBody &body);
    // The failure of a reply that could not be read, in `language`.
    static ApiException unreadable(const QString &language);

private:
    enum class Kind { Get, Post, Upload };
    struct Outcome;
    class ReplyWait;

    QUrl _uri(const QString &path) const;
    QNetworkRequest _request(const QString &path) const;
    QCoro::Task<ApiResult> _sendReply(Kind kind, QString path, QByteArray body, FormFields fields, FileFields files,
                                      bool retry, std::chrono::milliseconds limit);
    QCoro::Task<Result<ReplyWithBody>> _send(Kind kind, QString path, QByteArray body, FormFields fields,
                                             FileFields files, bool retry, std::chrono::milliseconds limit);
    // The reply alone of what _send gave.
    static ApiResult _replyOf(Result<ReplyWithBody> sent);
    QCoro::Task<Outcome> _attempt(Kind kind, QString path, QByteArray body, FormFields fields,
                                  FileFields files, std::chrono::milliseconds limit);
    ApiResult _read(int status, const QByteArray &body) const;
    static ApiException _noConnection(const QString &language);
    // The refusal of a gateway that turned a write away for its size, in
    // words for what it carried (a picture, a file, what was typed); none
    // for another status.
    static std::optional<ApiException> _tooLarge(const QString &language, int status, const FileFields &files);
    // An upload's file that is gone or cannot be opened, named by `name`.
    static ApiException _unreadableFile(const QString &language, const QString &name);

    QUrl _base;
    std::unique_ptr<QNetworkAccessManager> _client;
    QHash<QNetworkReply *, std::shared_ptr<ReplyWait>> _inFlight;
    bool _closed = false;
};

} // namespace velmora
