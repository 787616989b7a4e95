/*
 * Implements the toast activator as a COM local-server class: Register hands COM a ClassFactory,
 * each CreateInstance makes a fresh ActivationCallback, and Activate passes the clicked toast's
 * arguments to the Sink. One Sink per ToastActivator is shared by the factory and every callback,
 * so the destructor can revoke the class and then close the Sink for all of them at once.
 * AwaitToastActivation registers for a single use in a multithreaded apartment, waits on an event
 * the handler sets, and returns what was caught.
 */
#include "platform/windows/toast_activator.h"

#include "platform/windows/winrt_abi.h"

#include <objbase.h>

#include <utility>

namespace velmora::windows {

namespace {

constexpr GUID kIidClassFactory = {0x00000001, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using Sink = HandOver<ToastActivator::Handler>;

// One object per activation; Windows releases it when done.
class ActivationCallback final : public AgileDelegate<INotificationActivationCallback> {
public:
    explicit ActivationCallback(std::shared_ptr<Sink> sink)
        : AgileDelegate(kIidActivationCallback), _sink(std::move(sink))
    {
    }

    HRESULT STDMETHODCALLTYPE Activate(const wchar_t *, const wchar_t *invokedArgs, const NotificationInput *,
                                       ULONG) override
    {
        // Nothing may be thrown back into Windows.
        try {
            // A null invokedArgs becomes an empty string, so the handler gets empty arguments for
            // a toast that had none.
            _sink->deliver(std::wstring(invokedArgs ? invokedArgs : L""));
        } catch (...) {
        }
        return S_OK;
    }

private:
    std::shared_ptr<Sink> _sink;
};

class ClassFactory final : public AgileDelegate<IClassFactory> {
public:
    explicit ClassFactory(std::shared_ptr<Sink> sink) : AgileDelegate(kIidClassFactory), _sink(std::move(sink)) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            auto *callback = new ActivationCallback(_sink);
            // On an iid the callback does not answer to, QueryInterface fails and leaves *object
            // null, so the Release below drops the callback's last reference.
            const HRESULT hr = callback->QueryInterface(iid, object);
            callback->Release(); // the caller's reference, or none
            return hr;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    // The program's life is the app's, not COM's: nothing to count.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<Sink> _sink;
};

} // namespace

struct ToastActivator::State {
    ClassId classId;
    std::shared_ptr<Sink> sink;
    // The token CoRegisterClassObject hands back, needed to revoke the registration; it means
    // something only while registered is true.
    DWORD cookie = 0;
    bool registered = false;
};

ToastActivator::ToastActivator(ClassId classId, Handler onActivated) : _state(std::make_unique<State>())
{
    _state->classId = classId;
    _state->sink = std::make_shared<Sink>(std::move(onActivated));
}

ToastActivator::~ToastActivator()
{
    if (_state->registered)
        CoRevokeClassObject(_state->cookie);
    // From here on an activation already under way reaches nobody.
    _state->sink->close();
}

long ToastActivator::Register(bool once)
{
    if (_state->registered)
        return S_FALSE;
    ClassFactory *factory = nullptr;
    try {
        factory = new ClassFactory(_state->sink);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    const GUID clsid = ComClassId(_state->classId);
    // With REGCLS_SINGLEUSE, COM hands this class object to one activation only;
    // REGCLS_MULTIPLEUSE keeps it available for every click while registered.
    const HRESULT hr = CoRegisterClassObject(clsid, static_cast<IClassFactory *>(factory), CLSCTX_LOCAL_SERVER,
                                             once ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &_state->cookie);
    factory->Release(); // COM holds it while it is registered
    // On failure registered stays false, so the destructor does not revoke a cookie that was never
    // issued, and a later Register may try again.
    _state->registered = SUCCEEDED(hr);
    return hr;
}

std::optional<std::wstring> AwaitToastActivation(const ClassId &classId, unsigned long timeoutMs)
{
    // The click comes on a thread of COM's, so this thread only waits.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    struct Caught {
        HANDLE reported = nullptr;
        std::optional<std::wstring> arguments;
    };
    auto caught = std::make_shared<Caught>();
    // Manual reset and initially unset, so a SetEvent that comes before the wait starts is not
    // lost.
    caught->reported = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::optional<std::wstring> arguments;
    if (caught->reported) {
        {
            ToastActivator activator(classId, [caught](const std::wstring &given) {
                // The first click is kept; a later one neither overwrites it nor sets the event
                // again.
                if (!caught->arguments) {
                    caught->arguments = given;
                    SetEvent(caught->reported);
                }
            });
            // When registration fails the wait is skipped, and a timeout ends it; either way the
            // result stays empty unless a click came.
            if (SUCCEEDED(activator.Register(true)))
                WaitForSingleObject(caught->reported, timeoutMs);
        }
        // The activator is gone, and with it every call of the handler.
        arguments = caught->arguments;
        CloseHandle(caught->reported);
    }
    // CoInitializeEx also succeeds with S_FALSE when the apartment was already set up, and that
    // call too must be balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
    return arguments;
}

} // namespace velmora::windows
