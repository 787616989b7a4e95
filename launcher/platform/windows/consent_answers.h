#pragma once

// Plain, portable C++: no Qt, no Win32 (also built and tested off Windows).

#include <optional>

namespace velmora::windows {

// The values of the user consent verifier's UserConsentVerifierAvailability.
enum class ConsentAvailability : int {
    Available = 0,
    DeviceNotPresent = 1,
    NotConfiguredForUser = 2,
    DisabledByPolicy = 3,
    DeviceBusy = 4,
};

// The values of the user consent verifier's UserConsentVerificationResult.
enum class ConsentResult : int {
    Verified = 0,
    DeviceNotPresent = 1,
    NotConfiguredForUser = 2,
    DisabledByPolicy = 3,
    DeviceBusy = 4,
    RetriesExhausted = 5,
    Canceled = 6,
};

// What one asynchronous call of the verifier gave: `ok` when the call was
// made, completed and its result read; `value` is then that result's enum
// value, and means nothing otherwise.
struct ConsentAnswer {
    bool ok = false;
    int value = 0;
};

// Local verification is offered only when the verifier says "Available";
// absent when the question itself failed.
std::optional<bool> IsConsentAvailable(ConsentAnswer availability);
// Only a "Verified" answer lets the member in; every other answer, and a
// call that failed, counts as refused.
bool IsConsentVerified(ConsentAnswer result);
// Answers after which asking again cannot help (no device, nothing set up,
// forbidden by policy, or a call that could not be made); busy, cancelled
// and too many tries are refusals.
bool IsConsentUnavailable(ConsentAnswer result);

} // namespace velmora::windows
