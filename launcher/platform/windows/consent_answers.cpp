/*
 * Turns raw answers of the Windows user consent verifier into the yes, no or unknown decisions the
 * launcher acts on.
 */
#include "platform/windows/consent_answers.h"

namespace velmora::windows {

std::optional<bool> IsConsentAvailable(ConsentAnswer availability)
{
    if (!availability.ok)
        return std::nullopt;
    // DeviceBusy and any other value count as not available (false) rather than unknown.
    return availability.value == static_cast<int>(ConsentAvailability::Available);
}

bool IsConsentVerified(ConsentAnswer result)
{
    return result.ok && result.value == static_cast<int>(ConsentResult::Verified);
}

bool IsConsentUnavailable(ConsentAnswer result)
{
    if (!result.ok)
        return true;
    switch (static_cast<ConsentResult>(result.value)) {
    case ConsentResult::DeviceNotPresent:
    case ConsentResult::NotConfiguredForUser:
    case ConsentResult::DisabledByPolicy:
        return true;
    // Busy, retries exhausted, cancelled, verified and any value outside the enum fall here.
    default:
        return false;
    }
}

} // namespace velmora::windows
