/*
 * Holds a time value that is refreshed while someone listens. The first listener refreshes it and
 * starts a chain of one-shot tasks, each scheduling its successor; the last one to leave cancels
 * the pending task and drops the chain.
 */
#include "shell/ui/minute_clock.h"

#include "base/clock.h"
#include "base/scheduler.h"

namespace telvora {

struct MinuteClock::Tick {
    ScheduledTask task;
};

MinuteClock::MinuteClock() : m_value(QDateTime::fromMSecsSinceEpoch(appClock().nowMillis())) {}

MinuteClock &MinuteClock::instance()
{
    static MinuteClock *clock = new MinuteClock;
    return *clock;
}

bool MinuteClock::ticking() const
{
    return m_tick && m_tick->task.isPending();
}

void MinuteClock::setNow()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(appClock().nowMillis());
    if (now == m_value)
        return;
    m_value = now;
    Q_EMIT valueChanged();
}

void MinuteClock::scheduleTick()
{
    // Minutes count from the first listener, not from the wall clock's minute boundaries.
    m_tick->task = appScheduler().schedule(std::chrono::seconds(60), [this] {
        setNow();
        // A handler of valueChanged may have removed the last listener, which resets m_tick;
        // scheduling then would dereference null.
        if (m_tick)
            scheduleTick();
    });
}

void MinuteClock::addListener()
{
    ++m_listeners;
    if (m_tick)
        return;
    setNow();
    m_tick = std::make_shared<Tick>();
    scheduleTick();
}

void MinuteClock::removeListener()
{
    // An unmatched call is ignored, keeping the count from going negative.
    if (m_listeners == 0)
        return;
    if (--m_listeners > 0)
        return;
    if (m_tick)
        m_tick->task.cancel();
    m_tick.reset();
}

} // namespace telvora
