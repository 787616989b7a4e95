#pragma once

// Plain C++ over the Win32 API; no Qt.

namespace velmora::windows {

// The app user model id the program's windows, taskbar button and
// notifications are grouped under.
inline constexpr wchar_t kAppUserModelId[] = L"Orvanest.Velmora";

// COM for this thread, apartment-threaded (the UI thread), and the
// process's app user model id. Returns whether COM was initialised here, in
// which case UninitializeProcess must be called once at the end.
bool InitializeProcess();
void UninitializeProcess();

} // namespace velmora::windows
