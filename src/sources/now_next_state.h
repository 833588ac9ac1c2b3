#pragma once
// The state behind the now-and-next line of the player's overlay: a channel's short guide,
// taken from a cache shared by every line while it is recent, else loaded (and cached, also
// when the line no longer wants it). The caller runs tick() every 30 s while the line is shown.

#include "catalogue/records.h"
#include "sources/programme_views.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace telvora {

inline constexpr int kNowNextTickMs = 30'000;
// A cached list is reused for this long.
inline constexpr qint64 kNowNextReuseMicros = 20LL * 60 * 1'000'000;

// Channel URL to its last loaded list, for the whole run.
class NowNextCache {
public:
    struct Entry {
        qint64 fetchedAt = 0;
        std::vector<ProgrammePtr> programmes;
    };
    static NowNextCache &shared();

    const Entry *find(const QString &url) const;
    void store(const QString &url, Entry entry) { m_entries.insert(url, std::move(entry)); }
    void clear() { m_entries.clear(); }

private:
    QHash<QString, Entry> m_entries;
};

class NowNextState {
public:
    using Request = std::function<QCoro::Task<std::vector<ProgrammePtr>>(ChannelPtr)>;
    using IsGuided = std::function<bool(const Channel &)>;

    NowNextState(Request request, IsGuided isGuided, NowNextCache &cache = NowNextCache::shared());
    ~NowNextState();
    NowNextState(const NowNextState &) = delete;
    NowNextState &operator=(const NowNextState &) = delete;

    // Takes the cached list of the channel (empty without one) and loads when there is none or
    // it is older than kNowNextReuseMicros. The same address again changes nothing.
    void setChannel(ChannelPtr channel);
    // A failure keeps what the line shows and caches nothing.
    QCoro::Task<> load();
    // now moves to the clock's time; without a programme on then, loads.
    void tick();

    // The first programme on at now, or null.
    ProgrammePtr current() const;
    // The earliest one starting at or after current's stop, or null.
    ProgrammePtr next() const;
    qint64 now() const;
    // Raised by every load and every change of channel.
    int requestCounter() const;
    void setOnChanged(std::function<void()> onChanged);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace telvora
