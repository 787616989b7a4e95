#pragma once

// Plain C++ over the Win32 API; no Qt.

#include <optional>
#include <string>

namespace velmora::windows {

// The per-user start-at-sign-in key.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// One value under kRunKey as read back: `readable` false when the key or
// value could not be read; otherwise `command` holds the value's text, or is
// absent when there is no such value. A value of another type than a text
// reads as an empty command (present, but not one of ours).
struct RunValue {
    bool readable = false;
    std::optional<std::wstring> command;
};

bool WriteRunValue(const std::wstring &name, const std::wstring &command);
// True also when there was no such value.
bool RemoveRunValue(const std::wstring &name);
RunValue ReadRunValue(const std::wstring &name);

} // namespace velmora::windows
