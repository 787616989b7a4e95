#pragma once

// Plain C++ over the Win32 API; no Qt.

namespace velmora::windows {

// Keeps the display on (and the computer awake) while set, for the calling
// thread (the UI thread); false when Windows refused.
bool SetDisplayRequired(bool required);

} // namespace velmora::windows
