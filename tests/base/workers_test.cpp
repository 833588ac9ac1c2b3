/*
 * Runs functions on worker threads and awaits their futures from coroutines, checking that values
 * and exceptions arrive unchanged. Test bodies are not coroutines, so small helper tasks do the
 * awaiting and turn the outcome into a value or a text, which runTask then brings back to the
 * test.
 */
#include "base/errors.h"
#include "base/workers.h"
#include "support/async.h"

#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace telvora;
using telvora::test::runTask;

namespace {

// Takes the future by value, so the coroutine keeps its own handle while suspended.
QCoro::Task<int> awaitValue(QFuture<int> future)
{
    const int value = co_await future;
    co_return value;
}

// C++ takes the first handler that matches, so the narrowest comes first. An error that lost its
// type on the way would give a different text and fail the comparison.
QCoro::Task<QString> awaitErrorKind(QFuture<int> future)
{
    try {
        co_await future;
        co_return QStringLiteral("no error");
    } catch (const RangeError &e) {
        co_return QStringLiteral("RangeError: ") + e.message();
    } catch (const AppError &e) {
        co_return QStringLiteral("other AppError: ") + e.message();
    } catch (...) {
        co_return QStringLiteral("unknown");
    }
}

QCoro::Task<QString> awaitVoidErrorKind(QFuture<void> future)
{
    try {
        co_await future;
        co_return QStringLiteral("no error");
    } catch (const DatabaseError &e) {
        co_return QStringLiteral("DatabaseError %1: %2").arg(e.code()).arg(e.message());
    } catch (...) {
        co_return QStringLiteral("unknown");
    }
}

} // namespace

TEST(Workers, RunsOffTheCallingThreadAndReturnsTheValue)
{
    QThread *caller = QThread::currentThread();
    std::atomic<QThread *> ranOn{nullptr};
    // The local is captured by reference, so the job must be awaited before the test returns.
    QFuture<int> future = runInWorker([&ranOn] {
        ranOn = QThread::currentThread();
        return 42;
    });
    EXPECT_EQ(runTask(awaitValue(future)), 42);
    // Checked apart from the next line, since a null pointer also differs from the caller.
    EXPECT_NE(ranOn.load(), nullptr);
    EXPECT_NE(ranOn.load(), caller);
}

TEST(Workers, ExceptionKeepsItsTypeAndMessage)
{
    // The return type is spelled out because a body that just throws would be deduced as void.
    QFuture<int> failing = runInWorker([]() -> int { throw RangeError(QStringLiteral("Out of range")); });
    EXPECT_EQ(runTask(awaitErrorKind(failing)), QStringLiteral("RangeError: Out of range"));

    QFuture<void> voidFailing = runInWorker([] { throw DatabaseError(QStringLiteral("disk I/O error"), 10); });
    EXPECT_EQ(runTask(awaitVoidErrorKind(voidFailing)), QStringLiteral("DatabaseError 10: disk I/O error"));
}

TEST(Workers, TwoCoroutinesAwaitingOneSharedResultBothGetIt)
{
    // A gate keeps the worker busy until both awaiters are suspended on the same future.
    auto release = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> runs{0};
    QFuture<int> shared = runInWorker([release, &runs] {
        ++runs;
        while (!release->load())
            QThread::msleep(1);
        return 7;
    });

    auto first = awaitValue(shared);
    auto second = awaitValue(shared);
    EXPECT_FALSE(first.isReady());
    EXPECT_FALSE(second.isReady());
    // Must come before either task is run to its end, or the worker would loop for ever.
    release->store(true);
    EXPECT_EQ(runTask(std::move(first)), 7);
    EXPECT_EQ(runTask(std::move(second)), 7);
    // Two awaiters, one run: awaiting does not start the function again.
    EXPECT_EQ(runs.load(), 1);
}

TEST(Workers, MoveOnlyFunctionsAreAccepted)
{
    auto owned = std::make_unique<int>(5);
    // Holding a unique_ptr makes the lambda impossible to copy, so it must be moved all the way to
    // the worker.
    QFuture<int> future = runInWorker([p = std::move(owned)] { return *p * 2; });
    EXPECT_EQ(runTask(awaitValue(future)), 10);
}
