#pragma once
// One-shot background workers. A worker runs a function over plain values on a pool of its own
// (never the global pool, which Qt's own machinery uses) and hands back a plain value through a
// QFuture; an exception thrown inside keeps its type for whoever awaits the future.

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace telvora {

QThreadPool &workerPool();

// Whether the caller runs on the application object's (user-interface) thread.
bool onUiThread();

template <typename Fn>
auto runInWorker(Fn &&fn) -> QFuture<std::invoke_result_t<std::decay_t<Fn>>>
{
    using Result = std::invoke_result_t<std::decay_t<Fn>>;
    auto promise = std::make_shared<QPromise<Result>>();
    auto task = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(fn));
    QFuture<Result> future = promise->future();
    promise->start();
    workerPool().start([promise, task]() {
        try {
            if constexpr (std::is_void_v<Result>) {
                (*task)();
            } else {
                promise->addResult((*task)());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace telvora
