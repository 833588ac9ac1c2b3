#pragma once
// A coroutine started by a test and left running while the test drives others; its result or
// error is read once it has ended.

#include "support/async.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace telvora::test {

template <typename T>
class PendingTask {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

public:
    explicit PendingTask(QCoro::Task<T> task) : m_state(std::make_shared<State>())
    {
        m_runner = run(std::move(task), m_state);
    }

    bool done() const { return m_state->done; }
    bool failed() const { return m_state->done && m_state->error; }
    // Pumps the loop until the task has ended.
    bool wait(int limitMs = 10'000) const
    {
        auto state = m_state;
        return pumpUntil([state] { return state->done; }, limitMs);
    }
    // Its result; rethrows its error.
    Value result() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return *m_state->value;
    }

private:
    struct State {
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
    };

    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                state->value = true;
            } else {
                state->value = co_await task;
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
    QCoro::Task<> m_runner;
};

} // namespace telvora::test
