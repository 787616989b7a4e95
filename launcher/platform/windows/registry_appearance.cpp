/*
 * Tracks whether apps use the dark theme by reading the registry once at construction and again
 * whenever a native theme message arrives. The value is cached in _dark, and only a real change
 * posts the listener to the event loop through _context. The filter is installed for the object's
 * whole lifetime.
 */
#include "platform/windows/registry_appearance.h"

#include "platform/windows/title_bar_theme.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cwchar>

namespace velmora::platform_windows {

RegistryAppearance::RegistryAppearance() : _dark(readDark())
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

RegistryAppearance::~RegistryAppearance()
{
    // The application may already be gone at shutdown; then there is no filter to remove.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

std::optional<bool> RegistryAppearance::readDark()
{
    // An unreadable theme stays absent rather than defaulting to light or dark.
    const std::optional<bool> light = windows::AppsUseLightTheme();
    if (!light)
        return std::nullopt;
    return !*light;
}

std::optional<bool> RegistryAppearance::prefersDark()
{
    return _dark;
}

void RegistryAppearance::setListener(std::function<void()> onChange)
{
    _onChange = std::move(onChange);
}

bool RegistryAppearance::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const auto *msg = static_cast<const MSG *>(message);
    // Only Win32 messages are examined; other native event types pass through untouched.
    if (eventType != "windows_generic_MSG" || !msg)
        return false;
    // WM_SETTINGCHANGE carries the changed setting's name in lParam, which may be null, so it is
    // checked before the comparison.
    const bool themeMayHaveChanged =
        msg->message == WM_DWMCOLORIZATIONCOLORCHANGED ||
        (msg->message == WM_SETTINGCHANGE && msg->lParam &&
         std::wcscmp(reinterpret_cast<const wchar_t *>(msg->lParam), L"ImmersiveColorSet") == 0);
    if (!themeMayHaveChanged)
        return false;
    const std::optional<bool> dark = readDark();
    // Several messages often arrive for one switch; only the first one that changes the cached
    // value notifies.
    if (dark == _dark)
        return false;
    _dark = dark;
    // Queued on _context, which is destroyed with this object, so a pending call does not run
    // after it.
    QMetaObject::invokeMethod(
        _context.get(),
        [this] {
            // A copy is called, so a listener that replaces itself through setListener does not
            // destroy the function while it runs.
            if (const auto onChange = _onChange)
                onChange();
        },
        Qt::QueuedConnection);
    // Always false, so Qt and the other filters still handle the message.
    return false;
}

} // namespace velmora::platform_windows
