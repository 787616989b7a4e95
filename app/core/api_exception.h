#pragma once

#include <QJsonObject>
#include <QtGlobal>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace velmora {

// The decoded JSON object of an accepted reply.
using ApiReply = QJsonObject;

// The one failure of every API call. A value, never thrown.
struct ApiException {
    QString message;
    bool signIn = false;
    bool newToken = false;
    QJsonObject data; // the whole reply; empty for transport failures and unreadable replies
    // No answer came (no connection, a broken exchange, the deadline): the
    // service may or may not have acted on the request.
    bool transport = false;
    // A reply came, but not the service's JSON: a gateway's HTML page (a
    // 502 or 504 of a proxy in front of the service, which may have passed
    // the request on), an empty or unreadable body. For a write this is no
    // answer either: the service may have acted on it.
    bool foreign = false;

    // Whether nothing the service said came back: its outcome is unknown.
    bool noAnswer() const { return transport || foreign; }
};

// Either the value of a call or the ApiException that ended it.
template <typename T>
class Result {
public:
    Result(T value) : _v(std::move(value)) {}
    Result(ApiException error) : _v(std::move(error)) {}

    bool ok() const { return _v.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on a result that holds a value: a debug build stops here otherwise.
    const T &value() const
    {
        Q_ASSERT_X(ok(), "Result::value", "read of a failed result");
        return std::get<0>(_v);
    }
    T &value()
    {
        Q_ASSERT_X(ok(), "Result::value", "read of a failed result");
        return std::get<0>(_v);
    }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }

    const ApiException &error() const
    {
        Q_ASSERT_X(!ok(), "Result::error", "error of a result that holds a value");
        return std::get<1>(_v);
    }

private:
    std::variant<T, ApiException> _v;
};

using ApiResult = Result<ApiReply>;

// For operations that only succeed or fail.
struct Done {};
using DoneResult = Result<Done>;

// The text a screen shows for a failed call. A failure that says the sign-in
// is no longer valid signs the member out and gives nothing to show.
std::optional<QString> handleApiError(const ApiException &error);

// Where handleApiError sends a sign-in that the service no longer accepts.
// The application state installs itself here while it lives.
class SignedOutHandler {
public:
    virtual ~SignedOutHandler() = default;
    virtual void signedOut() = 0;
};
void setSignedOutHandler(SignedOutHandler *handler);

} // namespace velmora
