#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <type_traits>
#include <utility>

namespace velmora::test {

namespace detail {
template <typename T>
QCoro::Task<> storeInto(QCoro::Task<T> task, std::optional<T> *out)
{
    out->emplace(co_await std::move(task));
}
} // namespace detail

// Keeps what `task` yields in `out` once it is done, for a test that looks
// for the answer while the event loop runs.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T> *out)
{
    return detail::storeInto(std::move(task), out);
}

// Runs the event loop until the task is done and hands over its value.
template <typename T>
T await(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(std::move(task));
    } else {
        std::optional<T> out;
        QCoro::waitFor(detail::storeInto(std::move(task), &out));
        return std::move(*out);
    }
}

} // namespace velmora::test
