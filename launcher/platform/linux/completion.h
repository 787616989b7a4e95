#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace velmora::platform_linux {

// A one-shot result that one coroutine awaits and that some other code
// completes later: the small awaitable behind the speech queue.
//
// - complete() stores the value (the first one wins) and resumes the waiting
//   coroutine from the event loop, never from inside complete(): the caller
//   may be a signal handler of an object that the resumed code destroys.
// - A Completion may be completed before it is awaited; the await then does
//   not suspend.
// - The state is shared by the copies, so the producer can outlive the awaiting
//   coroutine and vice versa: a coroutine frame destroyed while it waits is
//   never resumed, and a completion from a destroyed producer still resumes
//   the waiter (provided the event loop runs).
// UI thread only; a QCoreApplication must exist when complete() is called.
template <typename T>
class Completion {
public:
    Completion() : _state(std::make_shared<State>()) {}

    bool isDone() const { return _state->value.has_value(); }

    void complete(T value) const
    {
        if (_state->value)
            return;
        _state->value = std::move(value);
        if (!_state->waiter)
            return;
        std::shared_ptr<State> state = _state;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                if (std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    auto operator co_await() const noexcept { return Awaiter{_state}; }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
        Awaiter(const Awaiter &) = delete;
        Awaiter &operator=(const Awaiter &) = delete;
        Awaiter(Awaiter &&other) noexcept
            : _state(std::move(other._state)), _handle(std::exchange(other._handle, {}))
        {
        }
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter()
        {
            // Destroyed while suspended: the frame is going away, forget it.
            if (_state && _handle && _state->waiter == _handle)
                _state->waiter = {};
        }

        bool await_ready() const noexcept { return _state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept
        {
            _handle = handle;
            _state->waiter = handle;
        }
        T await_resume()
        {
            _handle = {};
            return std::move(*_state->value);
        }

    private:
        std::shared_ptr<State> _state;
        std::coroutine_handle<> _handle;
    };

    std::shared_ptr<State> _state;
};

} // namespace velmora::platform_linux
