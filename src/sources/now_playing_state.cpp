/*
 * Looks up the programme on now for one channel and keeps it with the time it is judged by. The
 * owner sets the channel and calls load(); later channel changes and minute ticks ask again by
 * themselves. A counter numbers the requests, so an answer is stored only while its number is
 * still the latest.
 */
#include "sources/now_playing_state.h"

#include "base/clock.h"
#include "sources/programme_views.h"

namespace telvora {

struct NowPlayingState::Shared : ViewRequests {
    Request request;
    IsGuided isGuided;
    int priority = 0;
    ChannelPtr channel;
    ProgrammePtr programme;
    qint64 now = appClock().nowMicros();
};

NowPlayingState::NowPlayingState(Request request, IsGuided isGuided, int priority)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->request = std::move(request);
    m_shared->isGuided = std::move(isGuided);
    m_shared->priority = priority;
}

NowPlayingState::~NowPlayingState()
{
    m_shared->dispose();
}

void NowPlayingState::setChannel(ChannelPtr channel)
{
    // Compared before the move below empties the argument. A record with the same url is swapped
    // in without a new lookup.
    const bool moved = m_shared->channel && channel && channel->url() != m_shared->channel->url();
    m_shared->channel = std::move(channel);
    // From counter 3 this step makes 4 and a guided load() makes 5, so the answer to request 3 is
    // dropped.
    if (moved) {
        // A lookup still out for the former channel is no longer wanted, also when the new
        // channel asks nothing.
        ++m_shared->counter;
        m_shared->programme = nullptr;
        m_shared->changed();
        load();
    }
}

QCoro::Task<> NowPlayingState::load()
{
    // The coroutine's own reference keeps the shared part alive if the NowPlayingState is
    // destroyed during the wait.
    std::shared_ptr<Shared> shared = m_shared;
    if (shared->disposed || !shared->channel || !shared->isGuided(*shared->channel))
        co_return;
    const int mine = ++shared->counter;
    // Also asked by the source while the lookup waits for its turn.
    const std::weak_ptr<Shared> weak = shared;
    StillWanted wanted = [weak, mine] {
        const std::shared_ptr<Shared> s = weak.lock();
        return s && !s->disposed && s->counter == mine;
    };
    try {
        auto requesting = shared->request(shared->channel, shared->priority, wanted);
        ProgrammePtr programme = co_await requesting;
        if (!wanted())
            co_return;
        shared->programme = std::move(programme);
        // Judged by the arrival time: with the last tick's time, a programme begun since would
        // stay hidden until the next minute.
        shared->now = appClock().nowMicros();
        shared->changed();
    } catch (...) {
        // A failed read of the stored guide leaves the caption as it was.
    }
}

void NowPlayingState::minuteTick(qint64 clockMicros)
{
    if (m_shared->disposed || !m_shared->programme)
        return;
    m_shared->now = clockMicros;
    m_shared->changed();
    // The ended programme stays stored until an answer replaces it, so after a failed lookup the
    // next tick asks again. A null answer ends the asking by ticks.
    if (!m_shared->programme->isOnAt(clockMicros))
        load();
}

ProgrammePtr NowPlayingState::shown() const
{
    const ProgrammePtr &programme = m_shared->programme;
    return programme && programme->isOnAt(m_shared->now) ? programme : nullptr;
}

qint64 NowPlayingState::now() const { return m_shared->now; }
int NowPlayingState::requestCounter() const { return m_shared->counter; }
void NowPlayingState::setOnChanged(std::function<void()> onChanged) { m_shared->onChanged = std::move(onChanged); }

} // namespace telvora
