#pragma once
// The state behind a channel's programme panel: loads the channel's short guide, keeps the last
// good list through silent reloads, and drops answers that come after a newer request or after
// the panel is gone. The caller runs tick() every 30 s while the panel is shown.

#include "catalogue/records.h"
#include "sources/programme_views.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace telvora {

inline constexpr int kProgrammeListTickMs = 30'000;

class ChannelProgrammeState {
public:
    enum class Status { loading, ready, unavailable };
    using Request = std::function<QCoro::Task<std::vector<ProgrammePtr>>(ChannelPtr)>;
    using IsGuided = std::function<bool(const Channel &)>;

    // request: the short guide of a channel (errors propagate); isGuided: whether the channel
    // has a guide at all (an Xtream channel).
    ChannelProgrammeState(Request request, IsGuided isGuided);
    // Later answers find the state gone.
    ~ChannelProgrammeState();
    ChannelProgrammeState(const ChannelProgrammeState &) = delete;
    ChannelProgrammeState &operator=(const ChannelProgrammeState &) = delete;

    // A channel of another address loads at once; the first one waits for load().
    void setChannel(ChannelPtr channel);
    // Nothing for a channel without a guide. Unless silent, shows loading first and shows
    // unavailable on a failure; a silent failure keeps the list.
    QCoro::Task<> load(bool silent = false);
    // fetchedAt moves to now; a ready list without a programme for now reloads silently.
    QCoro::Task<> tick();

    bool guided() const;
    Status status() const;
    qint64 fetchedAt() const;
    // The programme on at fetchedAt and the next day's, from the last stored list.
    ProgrammeSplit split() const;
    // Raised by every load.
    int requestCounter() const;
    // Called after every change that alters what the panel shows.
    void setOnChanged(std::function<void()> onChanged);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace telvora
