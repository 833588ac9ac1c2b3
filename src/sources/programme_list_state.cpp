/*
 * Runs a channel's guide request as a coroutine and keeps its outcome in a block that the object
 * and its running coroutines own together. Each load takes a new counter value before it suspends
 * and writes its answer only while that value stands, so raising the counter is all it takes to
 * drop a request. Ticking moves the time by which the list is split, and reloads silently once
 * nothing in it is on.
 */
#include "sources/programme_list_state.h"

#include "base/clock.h"

namespace telvora {

struct ChannelProgrammeState::Shared : ViewRequests {
    Request request;
    IsGuided isGuided;
    ChannelPtr channel;
    Status status = Status::loading;
    std::vector<ProgrammePtr> programmes;
    qint64 fetchedAt = appClock().nowMicros();
};

ChannelProgrammeState::ChannelProgrammeState(Request request, IsGuided isGuided) : m_shared(std::make_shared<Shared>())
{
    m_shared->request = std::move(request);
    m_shared->isGuided = std::move(isGuided);
}

ChannelProgrammeState::~ChannelProgrammeState()
{
    m_shared->dispose();
}

void ChannelProgrammeState::setChannel(ChannelPtr channel)
{
    const bool first = !m_shared->channel;
    // A null channel never counts as moved, and the one set after it counts as first, so neither
    // starts a load.
    const bool moved = !first && channel && channel->url() != m_shared->channel->url();
    m_shared->channel = std::move(channel);
    if (moved) {
        // The former channel's answer is dropped, also when the new channel has no guide.
        ++m_shared->counter;
        load();
    }
}

bool ChannelProgrammeState::guided() const
{
    return m_shared->channel && m_shared->isGuided(*m_shared->channel);
}

QCoro::Task<> ChannelProgrammeState::load(bool silent)
{
    // The coroutine holds the shared part: it may outlive this object.
    std::shared_ptr<Shared> shared = m_shared;
    if (!guided())
        co_return;
    const int mine = ++shared->counter;
    if (!silent) {
        shared->status = Status::loading;
        shared->changed();
    }
    // Has to be asked again after the wait, before any write: a newer load or the end of the view
    // may have come meanwhile.
    const auto wanted = [&] { return !shared->disposed && shared->counter == mine; };
    try {
        auto requesting = shared->request(shared->channel);
        std::vector<ProgrammePtr> programmes = co_await requesting;
        if (!wanted())
            co_return;
        shared->programmes = std::move(programmes);
        shared->fetchedAt = appClock().nowMicros();
        // An empty answer replaces the list even on a silent load; only a silent failure keeps the
        // former one.
        shared->status = shared->programmes.empty() ? Status::unavailable : Status::ready;
        shared->changed();
    } catch (...) {
        if (!wanted() || silent)
            co_return;
        shared->status = Status::unavailable;
        shared->changed();
    }
}

QCoro::Task<> ChannelProgrammeState::tick()
{
    std::shared_ptr<Shared> shared = m_shared;
    shared->fetchedAt = appClock().nowMicros();
    shared->changed();
    // A load that shows its loading status is not doubled here, since the status is not ready
    // until it ends.
    if (shared->status == Status::ready && !programmeOnAt(shared->programmes, shared->fetchedAt)) {
        auto loading = load(true);
        co_await loading;
    }
}

ChannelProgrammeState::Status ChannelProgrammeState::status() const { return m_shared->status; }
qint64 ChannelProgrammeState::fetchedAt() const { return m_shared->fetchedAt; }
ProgrammeSplit ChannelProgrammeState::split() const { return splitProgrammes(m_shared->programmes, m_shared->fetchedAt); }
int ChannelProgrammeState::requestCounter() const { return m_shared->counter; }
void ChannelProgrammeState::setOnChanged(std::function<void()> onChanged) { m_shared->onChanged = std::move(onChanged); }

} // namespace telvora
