/*
 * Turns the on or off request into one SetThreadExecutionState call for the calling thread.
 */
#include "platform/windows/execution_state.h"

#include "platform/windows/win32.h"

namespace velmora::windows {

bool SetDisplayRequired(bool required)
{
    // ES_CONTINUOUS alone replaces the earlier display and system requirements, which is how false
    // releases them.
    const EXECUTION_STATE state =
        required ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS;
    // SetThreadExecutionState returns the previous state, and zero only when it fails.
    return SetThreadExecutionState(state) != 0;
}

} // namespace velmora::windows
