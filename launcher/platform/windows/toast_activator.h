#pragma once

// Plain C++ over COM; no Qt.

#include "platform/windows/toast_activation.h"
#include "platform/windows/win32.h"

#include <unknwn.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmora::windows {

// The class id as COM takes it, and back.
inline GUID ComClassId(const ClassId &id)
{
    GUID guid{};
    guid.Data1 = id.data1;
    guid.Data2 = id.data2;
    guid.Data3 = id.data3;
    for (std::size_t i = 0; i < id.data4.size(); ++i)
        guid.Data4[i] = id.data4[i];
    return guid;
}

inline ClassId ClassIdOf(const GUID &guid)
{
    ClassId id;
    id.data1 = guid.Data1;
    id.data2 = guid.Data2;
    id.data3 = guid.Data3;
    for (std::size_t i = 0; i < id.data4.size(); ++i)
        id.data4[i] = guid.Data4[i];
    return id;
}

// The notification activation callback interface that Windows calls a
// toast activator through, declared from its published ABI (mingw-w64 does
// not declare it).
inline constexpr GUID kIidActivationCallback = {
    0x53e31837, 0x6600, 0x4a81, {0x93, 0x95, 0x75, 0xcf, 0xfe, 0x74, 0x6f, 0x94}};

// NOTIFICATION_USER_INPUT_DATA: the texts of a toast's input fields; the
// app's toasts have none.
struct NotificationInput {
    const wchar_t *key;
    const wchar_t *value;
};

struct INotificationActivationCallback : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate(const wchar_t *appUserModelId, const wchar_t *invokedArgs,
                                               const NotificationInput *data, ULONG count) = 0;
};

// The program's toast activator: a COM class of its own with the
// notification activation callback interface (INotificationActivationCallback,
// declared in the .cpp from its published ABI). Windows creates it to report
// a click on one of the app's notifications, also one in the notification
// centre after its pop-up has gone: in this process while the class is
// registered here, otherwise by starting the program (RegisterToastServer).
class ToastActivator {
public:
    // Called with the clicked notification's launch arguments (empty when it
    // had none), on the thread that COM calls the class on: the registering
    // thread in a single-threaded apartment, any in a multithreaded one.
    // Never called once the activator is destroyed.
    using Handler = std::function<void(const std::wstring &arguments)>;

    ToastActivator(ClassId classId, Handler onActivated);
    ~ToastActivator();
    ToastActivator(const ToastActivator &) = delete;
    ToastActivator &operator=(const ToastActivator &) = delete;

    // Registers the class with COM for this process, as a local server, for
    // any number of clicks or, with `once`, for one. COM must be initialised
    // on this thread. An HRESULT: negative on failure, S_FALSE when it was
    // registered already.
    long Register(bool once = false);

private:
    struct State;
    std::unique_ptr<State> _state;
};

// In a copy that Windows started for a click while another copy runs:
// registers the activator for one click in a multithreaded apartment of this
// thread and waits at most `timeoutMs` for Windows to report the click. Its
// launch arguments, or nothing.
std::optional<std::wstring> AwaitToastActivation(const ClassId &classId, unsigned long timeoutMs);

} // namespace velmora::windows
