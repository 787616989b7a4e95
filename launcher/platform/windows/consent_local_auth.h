#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace velmora::windows {
class ConsentVerifier;
}

namespace velmora::platform_windows {

// Local verification through Windows Hello (the user consent verifier): by
// whatever the member set up, PIN, fingerprint, face or password. Supported
// only while the verifier is available; the verification dialog belongs to
// the given main window. Answers arrive on a thread of the system's and
// complete the waiting call from the event loop, so the UI never waits.
class ConsentLocalAuth final : public platform::LocalAuth {
public:
    explicit ConsentLocalAuth(QWidget *window);
    ~ConsentLocalAuth() override;

    QCoro::Task<std::optional<bool>> isSupported() override;
    QCoro::Task<platform::Verification> authenticate(QString reason) override;

private:
    QPointer<QWidget> _window;
    // Answers are passed on from the event loop through this object. The
    // verifier is declared after it, so it goes first and no answer is
    // handed over once the context is gone.
    std::unique_ptr<QObject> _context = std::make_unique<QObject>();
    std::unique_ptr<windows::ConsentVerifier> _verifier;
};

} // namespace velmora::platform_windows
