/*
 * Drives Windows toasts through the Runtime's raw ABI. Init writes the app user model id's display
 * name, icon and activator under the current user's registry, gets ToastNotificationManager's
 * statics and makes a notifier for that id. Show parses the XML into an XmlDocument, wraps it in a
 * ToastNotification, attaches an ActivatedRelay and shows it; ClearAll reaches the history through
 * the statics' second interface. Show needs the notifier and ClearAll the manager that Init makes;
 * without them they return kNotReady. Every relay shares the notifier's Sink, so closing it in the
 * destructor silences each toast still on screen.
 */
#include "platform/windows/toast_notifier.h"

#include "platform/windows/winrt_abi.h"

#include <eventtoken.h>

#include <utility>

namespace velmora::windows {

namespace {

// The interfaces of the Windows Runtime used here, in their ABI's slot
// order. Methods after the last one called are left out; methods before it
// are declared with opaque pointer types.

constexpr GUID kIidToastManagerStatics = {0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
constexpr GUID kIidToastManagerStatics2 = {0x7ab93c52, 0x0e48, 0x4750, {0xba, 0x9d, 0x1a, 0x41, 0x13, 0x98, 0x18, 0x47}};
constexpr GUID kIidToastHistory = {0x5caddc63, 0x01d3, 0x4c97, {0x98, 0x6f, 0x05, 0x33, 0x48, 0x3f, 0xee, 0x14}};
constexpr GUID kIidToastFactory = {0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
constexpr GUID kIidXmlDocument = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
constexpr GUID kIidXmlDocumentIO = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
constexpr GUID kIidToastActivatedArgs = {0xe3bf92f3, 0xc197, 0x436f, {0x82, 0x65, 0x06, 0x25, 0x82, 0x4f, 0x8d, 0xac}};
// TypedEventHandler<ToastNotification, Object>
constexpr GUID kIidActivatedHandler = {0xab54de2d, 0x97d9, 0x5528, {0xb6, 0xad, 0x10, 0x5a, 0xfe, 0x15, 0x65, 0x30}};
// What Show and ClearAll return when Init has not made the object they need.
constexpr HRESULT kNotReady = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

struct IToastNotification;

struct IToastNotifier : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification *notification) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier **notifier) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId, IToastNotifier **notifier) = 0;
};

// Only ClearWithId is called; the six methods before it are declared just to keep it in its slot.
struct IToastNotificationHistory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RemoveGroup(HSTRING group) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HSTRING group, HSTRING applicationId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group, HSTRING applicationId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTag(HSTRING tag, HSTRING group) = 0;
    virtual HRESULT STDMETHODCALLTYPE Remove(HSTRING tag) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearWithId(HSTRING applicationId) = 0;
};

struct IToastNotificationManagerStatics2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_History(IToastNotificationHistory **history) = 0;
};

// add_Activated is the sixth slot after IInspectable's; the content, expiration and Dismissed
// methods before it are never called.
struct IToastNotification : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Content(IInspectable **content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ExpirationTime(IInspectable *value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExpirationTime(IInspectable **value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Dismissed(IUnknown *handler, EventRegistrationToken *token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Activated(IUnknown *handler, EventRegistrationToken *token) = 0;
};

struct IToastNotificationFactory : IInspectable {
    // `content` is an IXmlDocument.
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IInspectable *content,
                                                              IToastNotification **notification) = 0;
};

struct IXmlDocumentIO : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};

struct IToastActivatedEventArgs : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Arguments(HSTRING *arguments) = 0;
};

// A Runtime delegate derives from IUnknown, not IInspectable, so Invoke comes straight after
// IUnknown's three methods.
struct IToastActivatedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification *sender, IInspectable *args) = 0;
};

// Where clicks go.
using Sink = HandOver<ToastNotifier::ActivatedHandler>;

// The Activated handler. Agile: Windows calls it on a thread of its own.
class ActivatedRelay final : public AgileDelegate<IToastActivatedHandler> {
public:
    explicit ActivatedRelay(std::shared_ptr<Sink> sink)
        : AgileDelegate(kIidActivatedHandler), _sink(std::move(sink))
    {
    }

    HRESULT STDMETHODCALLTYPE Invoke(IToastNotification *, IInspectable *args) override
    {
        // Nothing may be thrown back into Windows.
        try {
            relay(args);
        } catch (...) {
        }
        return S_OK;
    }

private:
    void relay(IInspectable *args)
    {
        std::wstring arguments;
        Com<IToastActivatedEventArgs> activated;
        // When args is null or not a ToastActivatedEventArgs, the sink is still given the click,
        // with empty arguments.
        if (args && SUCCEEDED(args->QueryInterface(kIidToastActivatedArgs, activated.putVoid()))) {
            HSTRING text = nullptr;
            if (SUCCEEDED(activated->get_Arguments(&text))) {
                UINT32 length = 0;
                // Copied by the reported length, and only when a buffer came back; the HSTRING is
                // deleted either way.
                const wchar_t *raw = WindowsGetStringRawBuffer(text, &length);
                if (raw)
                    arguments.assign(raw, length);
                WindowsDeleteString(text);
            }
        }
        _sink->deliver(arguments);
    }

    std::shared_ptr<Sink> _sink;
};

bool writeText(HKEY key, const wchar_t *name, const std::wstring &value)
{
    // The byte count includes the terminating null, as REG_SZ expects: "Velmora" is 8 wide
    // characters with it, so 16 bytes.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

} // namespace

struct ToastNotifier::State {
    std::wstring appId;
    // Shared with the ActivatedRelay of every toast shown, which the toasts hold and which can
    // outlive this object.
    std::shared_ptr<Sink> sink;
    // Set by Init even when making the notifier fails, so ClearAll can still work when Show
    // cannot.
    Com<IToastNotificationManagerStatics> manager;
    Com<IToastNotifier> notifier;
};

ToastNotifier::ToastNotifier(std::wstring appId, ActivatedHandler onActivated) : _state(std::make_unique<State>())
{
    _state->appId = std::move(appId);
    _state->sink = std::make_shared<Sink>(std::move(onActivated));
}

ToastNotifier::~ToastNotifier()
{
    // From here on a click that Windows still reports goes nowhere.
    _state->sink->close();
}

long ToastNotifier::Init(const std::wstring &displayName, const std::wstring &iconPath,
                         const std::optional<ClassId> &activator)
{
    HKEY key = nullptr;
    const std::wstring path = L"Software\\Classes\\AppUserModelId\\" + _state->appId;
    // Failing to open the key is passed over, as are failed writes: the result of Init reflects
    // only the runtime calls below.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        writeText(key, L"DisplayName", displayName);
        // Without an icon path an IconUri already under the key is left as it was.
        if (!iconPath.empty())
            writeText(key, L"IconUri", iconPath);
        // Where Windows reports a click after the toast's own handler is gone.
        if (activator)
            writeText(key, L"CustomActivator", ClassIdText(*activator));
        RegCloseKey(key);
    }

    HRESULT hr = ActivationFactory(L"Windows.UI.Notifications.ToastNotificationManager", kIidToastManagerStatics,
                         _state->manager.putVoid());
    if (FAILED(hr))
        return hr;
    const HString id(_state->appId);
    // The notifier is made for appId, the same id the registry entries above were written under.
    return _state->manager->CreateToastNotifierWithId(id.get(), _state->notifier.put());
}

long ToastNotifier::Show(const std::wstring &xml)
{
    if (!_state->notifier)
        return kNotReady;

    Com<IInspectable> document;
    const HString documentClass(L"Windows.Data.Xml.Dom.XmlDocument");
    // A fresh XmlDocument for each toast: it is loaded through its IO interface, then handed on as
    // the IXmlDocument that the factory takes.
    HRESULT hr = RoActivateInstance(documentClass.get(), document.put());
    if (FAILED(hr))
        return hr;
    Com<IXmlDocumentIO> io;
    hr = document->QueryInterface(kIidXmlDocumentIO, io.putVoid());
    if (FAILED(hr))
        return hr;
    const HString text(xml);
    hr = io->LoadXml(text.get());
    if (FAILED(hr))
        return hr;
    Com<IInspectable> content;
    hr = document->QueryInterface(kIidXmlDocument, content.putVoid());
    if (FAILED(hr))
        return hr;

    Com<IToastNotificationFactory> toasts;
    hr = ActivationFactory(L"Windows.UI.Notifications.ToastNotification", kIidToastFactory, toasts.putVoid());
    if (FAILED(hr))
        return hr;
    Com<IToastNotification> toast;
    hr = toasts->CreateToastNotification(content.get(), toast.put());
    if (FAILED(hr))
        return hr;

    // One relay per toast, each delivering to the same Sink.
    auto *relay = new ActivatedRelay(_state->sink);
    EventRegistrationToken token{};
    // The token is not kept, so the handler is never removed and stays with the toast.
    hr = toast->add_Activated(relay, &token);
    relay->Release(); // the toast holds it now, or nobody does
    if (FAILED(hr))
        return hr;
    return _state->notifier->Show(toast.get());
}

long ToastNotifier::ClearAll()
{
    if (!_state->manager)
        return kNotReady;
    Com<IToastNotificationManagerStatics2> manager;
    // The history is reached through the statics' second interface, queried from the manager that
    // Init made.
    HRESULT hr = _state->manager->QueryInterface(kIidToastManagerStatics2, manager.putVoid());
    if (FAILED(hr))
        return hr;
    Com<IToastNotificationHistory> history;
    hr = manager->get_History(history.put());
    if (FAILED(hr))
        return hr;
    const HString id(_state->appId);
    // Cleared by appId, so only toasts of this app user model id go.
    return history->ClearWithId(id.get());
}

} // namespace velmora::windows
