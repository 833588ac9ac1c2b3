#pragma once
// The state behind the one-line caption under a channel tile or row: the programme on now,
// asked once when shown and again only at the first minute tick after it ends or when the
// channel changes. Answers after a newer request or after the caption's end are dropped.

#include "catalogue/records.h"
#include "sources/programme_source.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace telvora {

class NowPlayingState {
public:
    // The programme on now (null for none); the lookup never fails, but a stored-guide read
    // may throw, which leaves the caption as it was.
    using Request = std::function<QCoro::Task<ProgrammePtr>(ChannelPtr, int priority, StillWanted)>;
    using IsGuided = std::function<bool(const Channel &)>;

    NowPlayingState(Request request, IsGuided isGuided, int priority);
    ~NowPlayingState();
    NowPlayingState(const NowPlayingState &) = delete;
    NowPlayingState &operator=(const NowPlayingState &) = delete;

    // A channel of another address forgets the programme and asks again; the first one waits
    // for load().
    void setChannel(ChannelPtr channel);
    QCoro::Task<> load();
    // The shared minute clock's time (microseconds): with a programme stored, now moves to it
    // and a programme no longer on is asked again.
    void minuteTick(qint64 clockMicros);

    // The programme to show: the stored one while it is on at now; null shows the fallback.
    ProgrammePtr shown() const;
    qint64 now() const;
    int requestCounter() const;
    void setOnChanged(std::function<void()> onChanged);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace telvora
