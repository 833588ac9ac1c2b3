#pragma once
// Runs a coroutine to its end in a local event loop, for workers that write blocking-style code
// and for tests. Unlike QCoro::waitFor, an exception of the task reaches the caller (there it
// would leave the loop running for ever).

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace telvora {

namespace detail {

template <typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> &task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> &result,
                       std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result = true;
        } else {
            result = co_await task;
        }
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

template <typename T>
T waitForTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> runner = detail::runToEnd(task, result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace telvora
