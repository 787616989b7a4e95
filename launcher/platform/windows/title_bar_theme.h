#pragma once

// Plain C++ over the Win32 API; no Qt.

#include "platform/windows/win32.h"

#include <optional>

namespace velmora::windows {

// The Windows app theme: the 32-bit value "AppsUseLightTheme" under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize,
// true for light. Absent when it cannot be read (no such value, another type).
std::optional<bool> AppsUseLightTheme();

// Makes the window's title bar dark exactly when the app theme is dark
// (DWMWA_USE_IMMERSIVE_DARK_MODE); when the theme cannot be read the title
// bar keeps the system's default.
void UpdateTheme(HWND window);

} // namespace velmora::windows
