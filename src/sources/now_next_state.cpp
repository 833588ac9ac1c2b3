/*
 * Keeps a channel's programme list and a stored time, from which current() and next() are worked
 * out on demand. setChannel() shows the cached list at once, while tick() moves the time on; both
 * call load() when what they have is not enough. The counter decides whether an answer may still
 * be shown.
 */
#include "sources/now_next_state.h"

#include "base/clock.h"

namespace telvora {

NowNextCache &NowNextCache::shared()
{
    static NowNextCache cache;
    return cache;
}

// The pointer leads into the hash and holds only until the next store() or clear(); setChannel()
// copies the list before it calls load().
const NowNextCache::Entry *NowNextCache::find(const QString &url) const
{
    const auto it = m_entries.constFind(url);
    return it == m_entries.cend() ? nullptr : &*it;
}

struct NowNextState::Shared : ViewRequests {
    Request request;
    IsGuided isGuided;
    NowNextCache *cache = nullptr;
    ChannelPtr channel;
    std::vector<ProgrammePtr> programmes;
    qint64 now = appClock().nowMicros();
};

NowNextState::NowNextState(Request request, IsGuided isGuided, NowNextCache &cache)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->request = std::move(request);
    m_shared->isGuided = std::move(isGuided);
    m_shared->cache = &cache;
}

NowNextState::~NowNextState()
{
    m_shared->dispose();
}

void NowNextState::setChannel(ChannelPtr channel)
{
    // A null channel keeps the former one and its list.
    if (!channel || (m_shared->channel && m_shared->channel->url() == channel->url()))
        return;
    m_shared->channel = std::move(channel);
    // The former channel's answer is no longer wanted.
    ++m_shared->counter;
    const NowNextCache::Entry *entry = m_shared->cache->find(m_shared->channel->url());
    const qint64 now = appClock().nowMicros();
    m_shared->programmes = entry ? entry->programmes : std::vector<ProgrammePtr>{};
    m_shared->now = now;
    m_shared->changed();
    // An old list stays on show while its replacement loads: one fetched 19 minutes ago is reused,
    // one of 21 minutes is shown and reloaded.
    if (!entry || now - entry->fetchedAt > kNowNextReuseMicros)
        load();
}

QCoro::Task<> NowNextState::load()
{
    // The coroutine's own reference keeps the block alive if the line is destroyed during the
    // wait; nothing after this touches the object itself.
    std::shared_ptr<Shared> shared = m_shared;
    if (shared->disposed || !shared->channel || !shared->isGuided(*shared->channel))
        co_return;
    const int mine = ++shared->counter;
    const ChannelPtr channel = shared->channel;
    std::vector<ProgrammePtr> programmes;
    try {
        auto requesting = shared->request(channel);
        programmes = co_await requesting;
    } catch (...) {
        co_return;
    }
    const qint64 now = appClock().nowMicros();
    // The cache outlives every line: a late answer still serves the next opening.
    shared->cache->store(channel->url(), {now, programmes});
    // If this load took number 4 and a change of channel raised the counter to 5, the answer is
    // cached but not shown.
    if (shared->disposed || shared->counter != mine)
        co_return;
    shared->programmes = std::move(programmes);
    shared->now = now;
    shared->changed();
}

void NowNextState::tick()
{
    m_shared->now = appClock().nowMicros();
    m_shared->changed();
    // While nothing is on, each tick asks again, which also retries after a failure.
    if (!current())
        load();
}

ProgrammePtr NowNextState::current() const { return programmeOnAt(m_shared->programmes, m_shared->now); }

ProgrammePtr NowNextState::next() const
{
    const ProgrammePtr now = current();
    // Without a current programme there is no next one, even if the list holds later programmes.
    return now ? programmeAfter(m_shared->programmes, *now) : nullptr;
}

qint64 NowNextState::now() const { return m_shared->now; }
int NowNextState::requestCounter() const { return m_shared->counter; }
void NowNextState::setOnChanged(std::function<void()> onChanged) { m_shared->onChanged = std::move(onChanged); }

} // namespace telvora
