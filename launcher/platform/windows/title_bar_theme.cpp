/*
 * Reads the app theme from the registry and applies it to a window's title bar through DWM, using
 * the same reading that RegistryAppearance relies on.
 */
#include "platform/windows/title_bar_theme.h"

#include <dwmapi.h>

namespace velmora::windows {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;

} // namespace

std::optional<bool> AppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // Any value other than zero counts as light.
    return value != 0;
}

void UpdateTheme(HWND window)
{
    // The theme is read before the window is checked, and either a null window or an unreadable
    // theme leaves the title bar untouched.
    const std::optional<bool> light = AppsUseLightTheme();
    if (!window || !light)
        return;
    const BOOL dark = *light ? FALSE : TRUE;
    // The attribute takes a BOOL, TRUE for a dark title bar; the call's result is not checked.
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof dark);
}

} // namespace velmora::windows
