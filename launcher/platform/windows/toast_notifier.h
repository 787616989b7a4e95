#pragma once

// Plain C++ over the Win32 API and the Windows Runtime's ABI; no Qt.

#include "platform/windows/toast_activation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmora::windows {

// Windows toast notifications of one app user model id, through the
// Windows Runtime classes ToastNotificationManager, ToastNotification and
// XmlDocument. The few interfaces used are declared in the .cpp from their
// published ABI; no runtime projection is needed. Everything is called on
// the UI thread, whose COM apartment is initialised (InitializeProcess).
// Results are HRESULTs: negative on failure.
class ToastNotifier {
public:
    // Called on a thread of the system's (not the UI thread) when the member
    // clicks a toast shown here, with that toast's launch arguments. Never
    // called once the notifier is destroyed.
    using ActivatedHandler = std::function<void(const std::wstring &arguments)>;

    ToastNotifier(std::wstring appId, ActivatedHandler onActivated);
    ~ToastNotifier();
    ToastNotifier(const ToastNotifier &) = delete;
    ToastNotifier &operator=(const ToastNotifier &) = delete;

    // Gives the app user model id a display name (and an icon, when a path
    // is given) in the current user's registry, which Windows needs for
    // toasts of a program that has no package, names the toast activator's
    // class id there when one is given, and makes the notifier.
    long Init(const std::wstring &displayName, const std::wstring &iconPath,
              const std::optional<ClassId> &activator = std::nullopt);
    // Shows one toast document (BuildToastXml).
    long Show(const std::wstring &xml);
    // Removes this app's toasts from the screen and the notification centre.
    long ClearAll();

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace velmora::windows
