#pragma once

// Plain C++ over the Windows Runtime's ABI; no Qt. What the files that call
// Windows Runtime classes share: owned pointers and strings, the activation
// factory, and a base for the handlers that Windows calls back.

#include "platform/windows/win32.h"

#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace velmora::windows {

inline constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIidAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

// An owned interface pointer.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() { reset(); }
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;

    T *get() const { return _p; }
    T *operator->() const { return _p; }
    explicit operator bool() const { return _p != nullptr; }
    T **put()
    {
        reset();
        return &_p;
    }
    void **putVoid() { return reinterpret_cast<void **>(put()); }
    void reset()
    {
        if (_p)
            _p->Release();
        _p = nullptr;
    }

private:
    T *_p = nullptr;
};

// An owned HSTRING; get() is null when it could not be made.
class HString {
public:
    explicit HString(const std::wstring &text)
    {
        if (FAILED(WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &_h)))
            _h = nullptr;
    }
    ~HString() { WindowsDeleteString(_h); }
    HString(const HString &) = delete;
    HString &operator=(const HString &) = delete;
    HSTRING get() const { return _h; }

private:
    HSTRING _h = nullptr;
};

// The activation factory of a runtime class, as the interface `iid`.
inline HRESULT ActivationFactory(const wchar_t *className, const GUID &iid, void **out)
{
    const HString name(className);
    if (!name.get())
        return E_OUTOFMEMORY;
    return RoGetActivationFactory(name.get(), iid, out);
}

// Hands one callback over from Windows' threads, and stops doing so for good
// once closed. Shared between its owner and the handlers that Windows keeps,
// which may outlive the owner; the lock covers the one hand-over between
// Windows' thread and the UI thread.
template <typename Handler>
class HandOver {
public:
    explicit HandOver(Handler handler) : _handler(std::move(handler)) {}

    template <typename... Args>
    void deliver(Args &&...args)
    {
        const Held held(_lock);
        if (_handler)
            _handler(std::forward<Args>(args)...);
    }
    void close()
    {
        const Held held(_lock);
        _handler = nullptr;
    }

private:
    // Released however the handler returns, a throw included.
    class Held {
    public:
        explicit Held(SRWLOCK &lock) : _held(lock) { AcquireSRWLockExclusive(&_held); }
        ~Held() { ReleaseSRWLockExclusive(&_held); }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        SRWLOCK &_held;
    };

    SRWLOCK _lock = SRWLOCK_INIT;
    Handler _handler;
};

// The IUnknown part of a delegate that Windows calls back on a thread of its
// own (agile), answering for the delegate's interface `iid`. Made with one
// reference; deletes itself at the last Release.
template <typename Interface>
class AgileDelegate : public Interface {
public:
    explicit AgileDelegate(const GUID &iid) : _iid(iid) {}
    virtual ~AgileDelegate() = default;
    AgileDelegate(const AgileDelegate &) = delete;
    AgileDelegate &operator=(const AgileDelegate &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(iid, kIidUnknown) || IsEqualGUID(iid, kIidAgileObject) || IsEqualGUID(iid, _iid)) {
            *object = static_cast<Interface *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    const GUID _iid;
    std::atomic<ULONG> _refs{1};
};

} // namespace velmora::windows
