/*
 * Holds the display and system awake through SetDisplayRequired and remembers in _held whether a
 * hold is in force, so that destruction releases only a hold that enable() set.
 */
#include "platform/windows/execution_state_wake_lock.h"

#include "platform/windows/execution_state.h"

namespace velmora::platform_windows {

ExecutionStateWakeLock::~ExecutionStateWakeLock()
{
    // Nothing is released when enable() never succeeded or disable() already ran.
    if (_held)
        windows::SetDisplayRequired(false);
}

platform::Status ExecutionStateWakeLock::enable()
{
    // On failure _held keeps its old value; a repeated enable() is harmless because each call
    // replaces the thread's state.
    if (!windows::SetDisplayRequired(true))
        return platform::Status::failure(QStringLiteral("the display could not be kept on"));
    _held = true;
    return platform::Status::success();
}

platform::Status ExecutionStateWakeLock::disable()
{
    if (!windows::SetDisplayRequired(false))
        return platform::Status::failure(QStringLiteral("the display lock could not be released"));
    _held = false;
    return platform::Status::success();
}

} // namespace velmora::platform_windows
