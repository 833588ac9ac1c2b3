#pragma once
// Which programme is on now on a live Xtream channel, and what runs on it over the next day.
// The programme on now comes from the stored guide while it is recent, else from the panel's
// short guide through a cache, one shared request per channel and at most four requests at
// once, waiting ones served by priority. UI thread only.

#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/programme.h"
#include "catalogue/records.h"
#include "base/http_client.h"
#include "sources/playlist.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace telvora {

class XtreamClient;

// False once the caller no longer needs the answer (its element is gone or asked again).
using StillWanted = std::function<bool()>;

// The stored guide's word on a channel: the programme on now, or null when it knows none.
struct GuideAnswer {
    ProgrammePtr programme;
};

// A stored guide answers while it is at most this old.
inline constexpr qint64 kStoredGuideMaxAgeMicros = 39'600'000'000;
// How long a read guide stamp is reused.
inline constexpr qint64 kGuideStampReuseMicros = 15'000'000;
// Panel lookups in flight at most.
inline constexpr int kMaxRunningLookups = 4;
// How long "the panel knows no programme now" is kept.
inline constexpr qint64 kNoProgrammeLifetimeMicros = 300'000'000;
// The cached answers that make a new one prune the cache.
inline constexpr qsizetype kNowCachePruneAt = 2000;

class ProgrammeSource {
public:
    // The client of the panel's short guide is made on first use, with these options.
    explicit ProgrammeSource(HttpClientOptions httpOptions = {});
    virtual ~ProgrammeSource();
    ProgrammeSource(const ProgrammeSource &) = delete;
    ProgrammeSource &operator=(const ProgrammeSource &) = delete;

    // Null for a channel that is not of an Xtream playlist with credentials and a stream id.
    // The stored guide's answer when it has one (its database errors propagate), else the
    // cache, else a panel lookup shared with every caller asking for the same channel; it stays
    // wanted while any of them still wants it. Smaller priorities are served first.
    QCoro::Task<ProgrammePtr> currentProgramme(ChannelPtr channel, int priority, StillWanted stillWanted);
    // The panel's programmes running now or starting within 24 hours, in start order; empty
    // when the channel has no playlist, stream id or credentials. Errors propagate.
    QCoro::Task<std::vector<ProgrammePtr>> shortEpg(ChannelPtr channel);

    // None when the stored guide cannot answer: no guide channel id, no guide stamp, or a stamp
    // older than kStoredGuideMaxAgeMicros.
    std::optional<GuideAnswer> nowFromGuide(const QString &playlistId, const Channel &channel);
    // The playlist's guide stamp, reused for kGuideStampReuseMicros (one playlist at a time).
    std::optional<CatalogueStamp> guideStampOf(const QString &playlistId);
    // A finished guide import makes the next guideStampOf read again.
    void dropGuideStamp();

    // Waits for a turn, then asks the panel unless no longer wanted; never fails, caches
    // successes only and hands its turn on whatever happens.
    QCoro::Task<ProgrammePtr> lookupNow(QString key, XtreamCredentials credentials, QString streamId,
                                        StillWanted stillWanted, int priority);
    // Drops expired answers; from kNowCachePruneAt left, also the older half by first insertion.
    void pruneNowCache();

    XtreamClient &xtream();

    // For tests.
    qsizetype nowCacheSize() const;
    bool isNowCached(const QString &key) const;
    int runningLookups() const;
    qsizetype waitingLookups() const;
    // Caches an answer as a panel lookup would.
    void cacheNow(const QString &key, qint64 validUntil, ProgrammePtr programme);

    struct State;

private:
    // Shared with the lookups in flight, which may end after the source is gone.
    std::shared_ptr<State> m_state;
};

} // namespace telvora
