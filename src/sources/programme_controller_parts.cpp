/*
 * Turns a programme into the map the views read, and gives the controllers their guide requests
 * and a repeating timer. A request closure from GuideLink holds the shared box around the guide
 * pointer, not the guide itself, so one made early follows later setGuide() calls and gives an
 * empty answer once the guide is gone. RepeatingTick arms itself again at each firing until its
 * task is cancelled.
 */
#include "sources/programme_controller_parts.h"

#include "base/clock.h"
#include "sources/programme_views.h"

#include <chrono>

namespace telvora {

QVariantMap programmeForQml(const ProgrammePtr &programme, qint64 now)
{
    if (!programme)
        return {};
    return {
        {QStringLiteral("title"), programme->title()},
        {QStringLiteral("description"), programme->description().value_or(QString())},
        {QStringLiteral("times"), programmeTimes(*programme)},
        {QStringLiteral("start"), formatClockTime(programme->start())},
        {QStringLiteral("progress"), programme->progressAt(now)},
    };
}

bool GuideLink::isGuided(const Channel &channel) const
{
    const ProgrammeGuide *guide = m_guide->data();
    return guide && guide->isGuided(channel);
}

ChannelProgrammeState::Request GuideLink::shortEpg() const
{
    // The guide is looked up when a request is made, not when the closure is. Past the co_await
    // the coroutine uses only its own locals.
    return [guide = m_guide](ChannelPtr channel) -> QCoro::Task<std::vector<ProgrammePtr>> {
        QPointer<ProgrammeGuide> current = *guide;
        if (!current)
            co_return std::vector<ProgrammePtr>{};
        auto fetching = current->shortEpg(std::move(channel));
        co_return co_await fetching;
    };
}

NowPlayingState::Request GuideLink::currentProgramme() const
{
    return [guide = m_guide](ChannelPtr channel, int priority, StillWanted wanted) -> QCoro::Task<ProgrammePtr> {
        QPointer<ProgrammeGuide> current = *guide;
        if (!current)
            co_return ProgrammePtr();
        auto fetching = current->currentProgramme(std::move(channel), priority, std::move(wanted));
        co_return co_await fetching;
    };
}

void RepeatingTick::start(int ms, std::function<void()> callback)
{
    m_ms = ms;
    m_callback = std::move(callback);
    scheduleNext();
}

void RepeatingTick::scheduleNext()
{
    m_task.cancel();
    // With ms = 500 the callback first runs after 500 ms, not at once.
    m_task = appScheduler().schedule(std::chrono::milliseconds(m_ms), [this] {
        // The next one first: the callback may stop the ticks.
        scheduleNext();
        m_callback();
    });
}

} // namespace telvora
