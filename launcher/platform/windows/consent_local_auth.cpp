#include "platform/windows/consent_local_auth.h"

#include "platform/linux/completion.h"
#include "platform/windows/consent_verifier.h"

#include <QMetaObject>
#include <QWidget>

namespace velmora::platform_windows {

namespace {

using platform_linux::Completion;

// The handler that hands the verifier's answer, given on Windows' thread,
// to `done` on the UI thread.
windows::ConsentVerifier::AnswerHandler completing(QObject *context, Completion<windows::ConsentAnswer> done)
{
    // The verifier's lock keeps the context alive until the call returns.
    return [context, done](windows::ConsentAnswer answer) {
        QMetaObject::invokeMethod(
            context, [done, answer] { done.complete(answer); }, Qt::QueuedConnection);
    };
}

} // namespace

ConsentLocalAuth::ConsentLocalAuth(QWidget *window)
    : _window(window), _verifier(std::make_unique<windows::ConsentVerifier>())
{
}

ConsentLocalAuth::~ConsentLocalAuth()
{
    _verifier.reset();
}

QCoro::Task<std::optional<bool>> ConsentLocalAuth::isSupported()
{
    const Completion<windows::ConsentAnswer> done;
    _verifier->CheckAvailability(completing(_context.get(), done));
    co_return windows::IsConsentAvailable(co_await done);
}

QCoro::Task<platform::Verification> ConsentLocalAuth::authenticate(QString reason)
{
    // The top-level window's handle; winId() makes it native if it is not yet.
    void *window = _window ? reinterpret_cast<void *>(_window->window()->winId()) : nullptr;
    const Completion<windows::ConsentAnswer> done;
    _verifier->RequestVerification(window, reason.toStdWString(), completing(_context.get(), done));
    const windows::ConsentAnswer answer = co_await done;
    if (windows::IsConsentVerified(answer))
        co_return platform::Verification::verified;
    co_return windows::IsConsentUnavailable(answer) ? platform::Verification::unavailable
                                                    : platform::Verification::refused;
}

} // namespace velmora::platform_windows
