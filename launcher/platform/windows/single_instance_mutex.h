#pragma once

// Plain C++ over the Win32 API; no Qt.

#include <string>

namespace velmora::windows {

inline constexpr wchar_t kSingleInstanceMutexName[] = L"Orvanest.Velmora.SingleInstance";

// Creates the named mutex "Orvanest.Velmora.SingleInstance", initially owned.
// False when another copy already runs: the mutex existed
// (ERROR_ALREADY_EXISTS), or it exists and may not be opened by this process
// (ERROR_ACCESS_DENIED: a copy started with other rights). Any other outcome,
// a failure included, counts as the first copy (true). The first copy keeps
// the mutex until the process ends: it is never released or closed. Later
// calls in the same process return the first call's answer.
bool EnsureSingleInstance();

// "<user>.<session>": tells this user's sign-in session apart from others
// on the machine, for names of machine-wide objects such as a named pipe.
std::string UserSessionTag();

// Lets the process at the server end of a connected named pipe take the
// foreground, which Windows otherwise refuses to a program in the
// background. Called by a second copy just before it asks the first to come
// forward; false when the server's process cannot be told.
bool AllowPipeServerToComeForward(void *pipe);

} // namespace velmora::windows
