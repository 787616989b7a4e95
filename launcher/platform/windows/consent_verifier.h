#pragma once

// Plain C++ over the Win32 API and the Windows Runtime's ABI; no Qt.

#include "platform/windows/consent_answers.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::windows {

// Asks Windows Hello, through the Windows Runtime class UserConsentVerifier,
// whether the member can be verified here and to verify them. The few
// interfaces used are declared in the .cpp from their published ABI. Called
// on the UI thread, whose COM apartment is initialised (InitializeProcess);
// neither call waits for the answer.
class ConsentVerifier {
public:
    // Called exactly once per call while the verifier exists: on a thread of
    // the system's, or before the call returns when it fails at once. Never
    // called once the verifier is destroyed.
    using AnswerHandler = std::function<void(ConsentAnswer answer)>;

    ConsentVerifier();
    ~ConsentVerifier();
    ConsentVerifier(const ConsentVerifier &) = delete;
    ConsentVerifier &operator=(const ConsentVerifier &) = delete;

    // The verifier's availability (ConsentAvailability).
    void CheckAvailability(AnswerHandler done);
    // Verification of the member with `message`, the system's dialog owned by
    // `window` (an HWND); the answer is a ConsentResult.
    void RequestVerification(void *window, const std::wstring &message, AnswerHandler done);

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace velmora::windows
