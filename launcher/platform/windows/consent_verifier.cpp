#include "platform/windows/consent_verifier.h"

#include "platform/windows/winrt_abi.h"

#include <asyncinfo.h>

#include <utility>
#include <vector>

namespace velmora::windows {

namespace {

// The interfaces of the Windows Runtime used here, in their ABI's slot
// order. The two operations differ only in the enum they yield, which the
// ABI passes as a 32-bit integer, so one declaration serves both; each has
// its own interface id, derived from the enum's name as parameterised
// interfaces' ids are.

constexpr wchar_t kVerifierClass[] = L"Windows.Security.Credentials.UI.UserConsentVerifier";
constexpr GUID kIidVerifierStatics = {0xaf4f3f91, 0x564c, 0x4ddc, {0xb8, 0xb5, 0x97, 0x34, 0x47, 0x62, 0x7c, 0x65}};
constexpr GUID kIidVerifierInterop = {0x39e050c3, 0x4e74, 0x441a, {0x8d, 0xc0, 0xb8, 0x11, 0x04, 0xdf, 0x94, 0x9c}};
// The completed handler of IAsyncOperation<UserConsentVerifierAvailability>.
constexpr GUID kIidAvailabilityHandler = {
    0x28988174, 0xace2, 0x5c15, {0xa0, 0xdf, 0x58, 0x0a, 0x26, 0xd9, 0x42, 0x94}};
// IAsyncOperation<UserConsentVerificationResult> and its completed handler.
constexpr GUID kIidResultOperation = {0xfd596ffd, 0x2318, 0x558f, {0x9d, 0xbe, 0xd2, 0x1d, 0xf4, 0x37, 0x64, 0xa5}};
constexpr GUID kIidResultHandler = {0x0cffc6c9, 0x4c2b, 0x5cd4, {0xb3, 0x8c, 0x7b, 0x8d, 0xf3, 0xff, 0x5a, 0xfb}};

struct IEnumOperation;

// AsyncOperationCompletedHandler<enum>
struct IEnumOperationHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IEnumOperation *operation, AsyncStatus status) = 0;
};

// IAsyncOperation<enum>
struct IEnumOperation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IEnumOperationHandler *handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IEnumOperationHandler **handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(INT32 *result) = 0;
};

struct IUserConsentVerifierStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CheckAvailabilityAsync(IEnumOperation **operation) = 0;
};

struct IUserConsentVerifierInterop : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestVerificationForWindowAsync(HWND appWindow, HSTRING message,
                                                                        REFIID riid, void **operation) = 0;
};

using Sink = HandOver<ConsentVerifier::AnswerHandler>;

// The completed handler of one operation: reads its result and hands it
// over. Agile: Windows calls it on a thread of its own.
class CompletedRelay final : public AgileDelegate<IEnumOperationHandler> {
public:
    CompletedRelay(const GUID &iid, std::shared_ptr<Sink> sink) : AgileDelegate(iid), _sink(std::move(sink)) {}

    HRESULT STDMETHODCALLTYPE Invoke(IEnumOperation *operation, AsyncStatus status) override
    {
        ConsentAnswer answer;
        INT32 value = 0;
        if (status == Completed && operation && SUCCEEDED(operation->GetResults(&value)))
            answer = {true, value};
        // Nothing may be thrown back into Windows.
        try {
            _sink->deliver(answer);
        } catch (...) {
        }
        return S_OK;
    }

private:
    std::shared_ptr<Sink> _sink;
};

// Waits for `operation` (made with `made`) with a handler of `handlerIid`,
// keeping its sink in `sinks`; every failure on the way is answered at once.
void await(HRESULT made, IEnumOperation *operation, const GUID &handlerIid, ConsentVerifier::AnswerHandler done,
           std::vector<std::weak_ptr<Sink>> &sinks)
{
    auto sink = std::make_shared<Sink>(std::move(done));
    std::erase_if(sinks, [](const std::weak_ptr<Sink> &weak) { return weak.expired(); });
    sinks.push_back(sink);
    if (FAILED(made) || !operation) {
        sink->deliver(ConsentAnswer{});
        return;
    }
    auto *relay = new CompletedRelay(handlerIid, sink);
    const HRESULT hr = operation->put_Completed(relay);
    relay->Release(); // the operation holds it now, or nobody does
    if (FAILED(hr))
        sink->deliver(ConsentAnswer{});
}

} // namespace

struct ConsentVerifier::State {
    // One per call still waiting, closed when the verifier goes.
    std::vector<std::weak_ptr<Sink>> sinks;
};

ConsentVerifier::ConsentVerifier() : _state(std::make_unique<State>()) {}

ConsentVerifier::~ConsentVerifier()
{
    // From here on an answer that Windows still gives goes nowhere.
    for (const std::weak_ptr<Sink> &weak : _state->sinks) {
        if (const std::shared_ptr<Sink> sink = weak.lock())
            sink->close();
    }
}

void ConsentVerifier::CheckAvailability(AnswerHandler done)
{
    Com<IUserConsentVerifierStatics> statics;
    HRESULT hr = ActivationFactory(kVerifierClass, kIidVerifierStatics, statics.putVoid());
    Com<IEnumOperation> operation;
    if (SUCCEEDED(hr))
        hr = statics->CheckAvailabilityAsync(operation.put());
    await(hr, operation.get(), kIidAvailabilityHandler, std::move(done), _state->sinks);
}

void ConsentVerifier::RequestVerification(void *window, const std::wstring &message, AnswerHandler done)
{
    Com<IUserConsentVerifierInterop> interop;
    HRESULT hr = ActivationFactory(kVerifierClass, kIidVerifierInterop, interop.putVoid());
    // An empty text is the null HSTRING; any other null one was not made.
    const HString text(message);
    if (SUCCEEDED(hr) && !message.empty() && !text.get())
        hr = E_OUTOFMEMORY;
    Com<IEnumOperation> operation;
    if (SUCCEEDED(hr))
        hr = interop->RequestVerificationForWindowAsync(static_cast<HWND>(window), text.get(), kIidResultOperation,
                                                         operation.putVoid());
    await(hr, operation.get(), kIidResultHandler, std::move(done), _state->sinks);
}

} // namespace velmora::windows
