#pragma once

// Plain C++ over the Win32 API; no Qt.

#include <optional>
#include <string>
#include <vector>

namespace velmora::windows {

// The per-user start-at-sign-in key.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The per-user key where Windows' list of start-up apps (Task Manager,
// Settings) records, under each Run value's name, whether the member allows
// it to start (IsStartupApproved).
inline constexpr wchar_t kStartupApprovedRunKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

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

// The approval entry of one Run value as read back: `readable` false when
// the key or value could not be read; otherwise `data` holds the entry's
// bytes, or is absent when there is no such entry. An entry of another type
// than binary data reads as empty.
struct StartupApproval {
    bool readable = false;
    std::optional<std::vector<unsigned char>> data;
};

StartupApproval ReadStartupApproval(const std::wstring &name);
// Forgets the member's choice in the list of start-up apps, so that Windows
// starts the Run value again. True also when there was no such entry.
bool RemoveStartupApproval(const std::wstring &name);

} // namespace velmora::windows
