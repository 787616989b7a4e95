#pragma once

// Plain C++ over the Win32 API and the shell's COM interfaces; no Qt.

#include "platform/windows/toast_activation.h"

#include <string>

namespace velmora::windows {

// The activator's local server entry for the current user: the default value
// of HKCU\Software\Classes\CLSID\<class id>\LocalServer32 becomes `command`
// (ToastServerCommand), so that Windows can start the program for a click
// after it has ended. True when it was written.
bool RegisterToastServer(const ClassId &classId, const std::wstring &command);

// The current user's Start-menu shortcut "<name>.lnk" in the Programs folder
// that starts `wanted.target` and carries the app user model id and the
// toast activator's class id as its properties (Windows reads the activator
// from it). Made when missing, written anew when ShortcutNeedsWriting says
// so, left alone otherwise; nothing else is touched. S_OK when written,
// S_FALSE when it was right already, negative on failure. COM must be
// initialised on this thread.
long EnsureStartMenuShortcut(const std::wstring &name, const ShortcutValues &wanted);

} // namespace velmora::windows
