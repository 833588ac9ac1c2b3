#pragma once
// Delayed callbacks behind an interface, so that timers can run on a manual
// scheduler in tests (no real waiting) and on QTimer in the program.

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace telvora {

class ManualClock;

namespace detail {
struct ScheduledTaskState {
    bool pending = true;
    std::function<void()> onCancel;
};
} // namespace detail

// A handle to one scheduled callback. Copies share the callback; an empty handle is not pending.
// On the QtScheduler the callback is dropped once the last copy goes (an owner that goes takes
// its pending callbacks with it), so a call that must run is kept until it has; the
// ManualScheduler of the tests runs it anyway.
class ScheduledTask {
public:
    ScheduledTask() = default;
    explicit ScheduledTask(std::shared_ptr<detail::ScheduledTaskState> state) : m_state(std::move(state)) {}

    bool isPending() const { return m_state && m_state->pending; }
    // Cancels the callback if it has not run; then forgets it. Safe to call twice.
    void cancel();

private:
    std::shared_ptr<detail::ScheduledTaskState> m_state;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `callback` once after `delay` on the scheduler's thread (a zero delay: in a later task).
    virtual ScheduledTask schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

// QTimer-based; runs callbacks on the thread that calls schedule.
class QtScheduler final : public Scheduler {
public:
    ScheduledTask schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;
};

// The process's scheduler: a QtScheduler unless a test installed another one (not owned;
// nullptr restores the QtScheduler).
Scheduler &appScheduler();
void setAppScheduler(Scheduler *scheduler);

// Runs callbacks only when told to; moves a manual clock along with its own time.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock *clock = nullptr) : m_clock(clock) {}

    ScheduledTask schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;

    // Moves time forward by `delay`, running every callback that falls due on the way, in order
    // of due time (callbacks scheduled meanwhile run too when they fall inside the span).
    void advance(std::chrono::milliseconds delay);
    // Runs what is due now (zero-delay callbacks included).
    void runDue() { advance(std::chrono::milliseconds(0)); }
    int pendingCount() const;
    // Delays (from now) of the pending callbacks, soonest first.
    std::vector<qint64> pendingDelaysMs() const;
    qint64 nowMs() const { return m_nowMs; }

private:
    struct Entry {
        qint64 dueMs;
        quint64 serial;
        std::function<void()> callback;
        std::shared_ptr<detail::ScheduledTaskState> state;
    };
    void prune();

    ManualClock *m_clock;
    qint64 m_nowMs = 0;
    quint64 m_serial = 0;
    std::vector<Entry> m_entries;
};

} // namespace telvora
