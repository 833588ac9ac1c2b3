/*
 * Runs callbacks after a delay, either on Qt timers or on a timeline that moves only when
 * advance() is called. Both schedulers return a ScheduledTask whose state is shared with the
 * waiting callback. The state's pending flag drops once, on cancel or just before the callback
 * runs, so a callback never runs after a successful cancel.
 */
#include "base/scheduler.h"

#include "base/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

#include <algorithm>

namespace telvora {

void ScheduledTask::cancel()
{
    if (!m_state)
        return;
    // Emptying the handle first makes a second cancel() return at the top, while the local keeps
    // the state alive during onCancel.
    auto state = std::move(m_state);
    if (!state->pending)
        return;
    state->pending = false;
    if (state->onCancel)
        std::exchange(state->onCancel, nullptr)();
}

namespace {

// The parent of this thread's pending timers, so a timer that never fires goes with its thread
// (or, on the application's thread, with the application) instead of outliving both.
QObject *timerOwner()
{
    thread_local QPointer<QObject> owner;
    thread_local std::unique_ptr<QObject> ownedHere;
    // The QPointer turns null when the application deletes the owner, so the next call builds a
    // new one rather than using a dangling parent.
    if (!owner) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            owner = new QObject(app);
        } else {
            ownedHere = std::make_unique<QObject>();
            owner = ownedHere.get();
        }
    }
    return owner;
}

} // namespace

ScheduledTask QtScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> callback)
{
    auto state = std::make_shared<detail::ScheduledTaskState>();
    auto *timer = new QTimer(timerOwner());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guard(timer);
    state->onCancel = [guard]() {
        if (guard)
            guard->deleteLater();
    };
    // The weak reference leaves ownership of the state to the handles: with the last one gone, the
    // timer still fires but skips the callback.
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, weak = std::weak_ptr(state), callback = std::move(callback)]() {
                         // Deletion waits for the event loop, so this lambda and the callback it
                         // holds outlive the call below.
                         timer->deleteLater();
                         auto s = weak.lock();
                         if (!s || !s->pending)
                             return;
                         // Cleared before the call, so a cancel() made inside the callback does
                         // nothing.
                         s->pending = false;
                         s->onCancel = nullptr;
                         callback();
                     });
    timer->start(std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)));
    return ScheduledTask(state);
}

namespace {
Scheduler *installedScheduler = nullptr;
}

Scheduler &appScheduler()
{
    static QtScheduler scheduler;
    return installedScheduler ? *installedScheduler : scheduler;
}

void setAppScheduler(Scheduler *scheduler)
{
    installedScheduler = scheduler;
}

ScheduledTask ManualScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> callback)
{
    auto state = std::make_shared<detail::ScheduledTaskState>();
    // A negative delay counts as zero: at time 100, a delay of 50 is due at 150 and one of -5 at
    // 100. The serial keeps scheduling order among equal due times.
    m_entries.push_back({m_nowMs + std::max<qint64>(delay.count(), 0), m_serial++, std::move(callback), state});
    return ScheduledTask(state);
}

void ManualScheduler::prune()
{
    std::erase_if(m_entries, [](const Entry &e) { return !e.state->pending; });
}

// Steps from one due time to the next. From 0 with entries due at 30 and 50, advance(40) runs the
// first at 30 and ends at 40, leaving the second 10 away.
void ManualScheduler::advance(std::chrono::milliseconds delay)
{
    const qint64 target = m_nowMs + std::max<qint64>(delay.count(), 0);
    for (;;) {
        // Repeated each round because the last callback may have cancelled other entries.
        prune();
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.serial < b.serial;
        });
        if (next == m_entries.end() || next->dueMs > target)
            break;
        // Taken out of the list before it runs, since the callback may schedule more and
        // reallocate m_entries.
        Entry entry = std::move(*next);
        m_entries.erase(next);
        if (m_clock)
            m_clock->advanceMillis(entry.dueMs - m_nowMs);
        m_nowMs = entry.dueMs;
        entry.state->pending = false;
        entry.callback();
    }
    if (m_clock)
        m_clock->advanceMillis(target - m_nowMs);
    m_nowMs = target;
}

int ManualScheduler::pendingCount() const
{
    // Cancelled entries stay in the list until the next advance(), so they are filtered out here.
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &e) { return e.state->pending; }));
}

std::vector<qint64> ManualScheduler::pendingDelaysMs() const
{
    std::vector<qint64> delays;
    for (const Entry &e : m_entries)
        if (e.state->pending)
            delays.push_back(e.dueMs - m_nowMs);
    std::sort(delays.begin(), delays.end());
    return delays;
}

} // namespace telvora
