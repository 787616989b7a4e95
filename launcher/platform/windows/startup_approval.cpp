/*
 * Decides from an approval entry's bytes whether Windows starts the Run value.
 */
#include "platform/windows/startup_approval.h"

namespace velmora::windows {

bool IsStartupApproved(const std::optional<std::vector<unsigned char>> &data)
{
    if (!data || data->empty())
        return true;
    // Only the lowest bit of the first byte counts; the remaining bytes are ignored.
    return ((*data)[0] & 1U) == 0;
}

} // namespace velmora::windows
