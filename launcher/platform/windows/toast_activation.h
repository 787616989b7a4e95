#pragma once

// Plain, portable C++: no Qt, no Win32 (also built and tested off Windows).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::windows {

// The argument that the activator's local server command carries: Windows
// starts the program with it for a click on one of the app's notifications
// when no running copy has the activator registered.
inline constexpr char kToastActivatedArgument[] = "-ToastActivated";

// Whether Windows started this process for a click: one of its arguments
// (without the program path) is kToastActivatedArgument exactly. COM may
// add arguments of its own, such as "-Embedding".
bool StartedForToast(const std::vector<std::string> &arguments);

// The activator's local server command: the program in double quotes and
// the marker argument.
std::wstring ToastServerCommand(const std::wstring &program);

// The longest launch arguments of one of the app's toasts.
inline constexpr std::size_t kMaxToastLaunch = 33;

// Whether `launch` is the launch arguments of one of the app's toasts as
// ToastNotifications writes them: "n" for a toast without payload, or "p"
// followed by the payload, 1 to 32 characters of a-z, 0-9, '_' and '-' (the
// alerts' payloads are words such as "note"). Anything else is not, a blank
// or a line end included.
bool IsToastLaunch(std::wstring_view launch);

// A COM class id in the parts that GUID holds.
struct ClassId {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    bool operator==(const ClassId &) const = default;
};

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" of hexadecimal digits in either
// case, with or without the braces around it; nothing for any other text.
std::optional<ClassId> ParseClassId(std::wstring_view text);
// The form the registry writes: in braces, upper case.
std::wstring ClassIdText(const ClassId &id);

// What the Start-menu shortcut holds that matters for notifications.
struct ShortcutValues {
    std::wstring target;                    // the program it starts
    std::wstring appUserModelId;            // System.AppUserModel.ID; empty when absent
    std::optional<ClassId> toastActivator;  // System.AppUserModel.ToastActivatorCLSID
};

// Whether a shortcut that holds `found` (nothing when there is none, or it
// cannot be read) must be written to hold `wanted`: the target differs other
// than in the case of ASCII letters (Windows paths ignore it), or either
// property differs at all.
bool ShortcutNeedsWriting(const std::optional<ShortcutValues> &found, const ShortcutValues &wanted);

} // namespace velmora::windows
