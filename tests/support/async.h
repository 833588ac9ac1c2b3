#pragma once
// Helpers to drive coroutines and futures from a test without real waiting.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QThread>

#include "base/task_wait.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace telvora::test {

// Runs a task to its end, pumping the event loop; rethrows what the task threw.
template <typename T>
T runTask(QCoro::Task<T> &&task)
{
    return telvora::waitForTask(std::move(task));
}

// Pumps the event loop until the condition holds or the limit passes; returns the condition.
inline bool pumpUntil(const std::function<bool()> &condition, int limitMs = 10'000)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace telvora::test
