/*
 * Finds the programme on now by trying the stored guide, then a cache keyed by playlist and
 * stream, then the panel. A panel request has two layers: the outer one publishes one promise per
 * key for all callers, the inner one waits for a turn, asks and caches the answer. Turns are
 * counted by a scope object that wakes one waiter as it ends. The coroutines own the state
 * together with the source, so the destructor must close it explicitly instead of relying on its
 * release. The day's list goes straight to the panel, without cache, sharing or turns.
 */
#include "sources/programme_source.h"

#include "base/clock.h"
#include "catalogue/db_list.h"
#include "catalogue/guide_store.h"
#include "catalogue/kinds.h"
#include "sources/playlist_registry.h"
#include "sources/sources_log.h"
#include "sources/xtream_client.h"

#include <QFuture>
#include <QHash>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>

namespace telvora {

namespace {

// A null programme is an answer too: the panel named none, and it is not asked again before
// validUntil.
struct CachedNow {
    qint64 validUntil = 0;
    ProgrammePtr programme;
    quint64 order = 0; // when its key was first added
};

struct PendingLookup {
    QFuture<ProgrammePtr> result;
    // Every caller's test; the lookup is wanted while one of them passes.
    std::shared_ptr<std::vector<StillWanted>> wanted;
};

// A lookup parked until wake finishes. One that is woken and has to park again gets a new serial,
// and so goes behind its equals.
struct Waiter {
    int priority = 0;
    quint64 serial = 0;
    std::shared_ptr<QPromise<void>> wake;
};

// An empty stamp is remembered like a found one, so a playlist without a guide is not read again
// at each call.
struct GuideStampEntry {
    qint64 fetchedAt = 0;
    std::optional<CatalogueStamp> stamp;
    QString playlistId;
};

// A caller that gave no test counts as wanting the answer. An exception from a test passes through
// to lookupNowIn, which then gives the lookup up.
bool anyStillWants(const std::vector<StillWanted> &tests)
{
    return std::any_of(tests.begin(), tests.end(), [](const StillWanted &test) { return !test || test(); });
}

} // namespace

struct ProgrammeSource::State {
    HttpClientOptions httpOptions;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<XtreamClient> xtream;
    QHash<QString, CachedNow> nowCache;
    quint64 nextOrder = 0;
    QHash<QString, PendingLookup> pending;
    int running = 0;
    std::vector<Waiter> waiters;
    quint64 nextWaiter = 0;
    std::optional<GuideStampEntry> guideStamp;
    // Set when the source goes: nothing more is asked of the panel.
    bool closed = false;

    // The Xtream client is built on the HTTP client, hence this order here and the reverse in
    // close(). A call after close() would build both anew, so lookupNowIn tests closed first.
    XtreamClient &client()
    {
        if (!xtream) {
            http = std::make_unique<HttpClient>(httpOptions);
            xtream = std::make_unique<XtreamClient>(*http);
        }
        return *xtream;
    }

    // Wakes the waiter with the smallest priority, the earliest among equals.
    void handOnTurn()
    {
        if (waiters.empty())
            return;
        // Of waiters with priority and serial (2, 0), (1, 5) and (1, 3), the last is woken first.
        const auto next = std::min_element(waiters.begin(), waiters.end(), [](const Waiter &a, const Waiter &b) {
            return a.priority != b.priority ? a.priority < b.priority : a.serial < b.serial;
        });
        // The promise is copied and the waiter erased before the wake, so nothing here touches the
        // vector once the woken lookup can change it.
        const std::shared_ptr<QPromise<void>> wake = next->wake;
        waiters.erase(next);
        wake->finish();
    }

    // The lookups hold this state while they run: waiters give up at once, and those in flight
    // end as cancelled once the loop runs, as their client goes. Else a lookup the panel never
    // answers would keep the state, and with it the client and its transfers, for ever.
    void close()
    {
        // Set before the wakes: a woken lookup tests it, and would park again if it still found
        // every turn taken.
        closed = true;
        for (const Waiter &waiter : std::exchange(waiters, {}))
            waiter.wake->finish();
        xtream.reset();
        http.reset();
    }

    void store(const QString &key, qint64 validUntil, ProgrammePtr programme)
    {
        const auto found = nowCache.find(key);
        if (found != nowCache.end()) {
            // The order stays as it was: a key refreshed many times is still as old as its first
            // insertion when prune() drops the older half.
            found->validUntil = validUntil;
            found->programme = std::move(programme);
        } else {
            nowCache.insert(key, CachedNow{validUntil, std::move(programme), nextOrder++});
        }
    }

    void prune()
    {
        const qint64 now = appClock().nowMicros();
        nowCache.removeIf([now](QHash<QString, CachedNow>::iterator it) { return it->validUntil <= now; });
        // Dropping the expired answers is often enough: 2000 entries with 300 expired keep the
        // other 1700, while 2000 valid ones go on to lose 1000.
        if (nowCache.size() < kNowCachePruneAt)
            return;
        std::vector<std::pair<quint64, QString>> byAge;
        byAge.reserve(size_t(nowCache.size()));
        for (auto it = nowCache.cbegin(); it != nowCache.cend(); ++it)
            byAge.emplace_back(it->order, it.key());
        const size_t dropped = byAge.size() / 2;
        // Moves the lowest orders to the front without a full sort. Orders are unique, so the keys
        // in the pairs never decide.
        std::nth_element(byAge.begin(), byAge.begin() + qsizetype(dropped), byAge.end());
        for (size_t i = 0; i < dropped; ++i)
            nowCache.remove(byAge[i].second);
    }
};

namespace {

using StatePtr = std::shared_ptr<ProgrammeSource::State>;

// Lowers the running count and hands the turn on when the lookup ends, by any path.
class RunningTurn {
public:
    // Keeps a plain reference, so the lookup must hold its StatePtr for longer than the turn; as a
    // coroutine parameter it is destroyed after the locals.
    explicit RunningTurn(ProgrammeSource::State &state) : m_state(state) { ++m_state.running; }
    ~RunningTurn()
    {
        // The count falls before the wake, so that the woken lookup finds a free place instead of
        // parking again.
        --m_state.running;
        m_state.handOnTurn();
    }
    RunningTurn(const RunningTurn &) = delete;
    RunningTurn &operator=(const RunningTurn &) = delete;

private:
    ProgrammeSource::State &m_state;
};

// Waits for a turn, checks that the answer is still wanted, asks the panel and caches what it
// says. A failed test or request ends as a null programme, not as an exception.
QCoro::Task<ProgrammePtr> lookupNowIn(StatePtr state, QString key, XtreamCredentials credentials, QString streamId,
                                      StillWanted stillWanted, int priority)
{
    // A loop, not a single test: a newcomer may take the free place between the wake and the
    // moment this lookup resumes.
    while (state->running >= kMaxRunningLookups && !state->closed) {
        auto wake = std::make_shared<QPromise<void>>();
        wake->start();
        state->waiters.push_back(Waiter{priority, state->nextWaiter++, wake});
        QFuture<void> woken = wake->future();
        co_await woken;
    }
    if (state->closed)
        co_return ProgrammePtr();
    bool wanted = false;
    try {
        // Asked after the wait, so callers that gave up meanwhile cost no request.
        wanted = !stillWanted || stillWanted();
    } catch (...) {
        qCDebug(lcSources, "a programme lookup's wanted test failed; the lookup is given up");
        wanted = false;
    }
    if (!wanted) {
        // Giving up must not leave the others waiting.
        state->handOnTurn();
        co_return ProgrammePtr();
    }
    // Must follow the loop's test without a suspension between them, else other lookups could slip
    // in past the limit.
    const RunningTurn turn(*state);
    ProgrammePtr programme;
    // Tells a panel that named no programme, which is cached, from a failed request, which is not.
    bool answered = false;
    try {
        auto request = state->client().shortEpgNow(std::move(credentials), std::move(streamId));
        programme = co_await request;
        answered = true;
    } catch (...) {
        // Not cached: the next caller asks again. No text: the address carries the password.
        qCDebug(lcSources, "the current programme could not be fetched; the next caller asks again");
    }
    if (!answered)
        co_return ProgrammePtr();
    // Room is made before the insertion, so this prune cannot drop the new answer.
    if (state->nowCache.size() >= kNowCachePruneAt)
        state->prune();
    // A programme found at 20:10 that stops at 20:45 is kept until 20:45; finding none at 20:10 is
    // kept for 300 s, until 20:15.
    const qint64 validUntil = programme ? programme->stop() : appClock().nowMicros() + kNoProgrammeLifetimeMicros;
    state->store(key, validUntil, programme);
    co_return programme;
}

// Runs one shared lookup; every caller waits on the promise.
QCoro::Task<void> runSharedLookup(StatePtr state, QString key, XtreamCredentials credentials, QString streamId,
                                  std::shared_ptr<std::vector<StillWanted>> wanted, int priority,
                                  std::shared_ptr<QPromise<ProgrammePtr>> promise)
{
    ProgrammePtr programme;
    try {
        // Reads the shared list when it is called, so callers that joined while the lookup was
        // waiting count as well.
        StillWanted anyone = [wanted] { return anyStillWants(*wanted); };
        auto lookup = lookupNowIn(state, key, std::move(credentials), std::move(streamId), std::move(anyone), priority);
        programme = co_await lookup;
    } catch (...) {
        // Swallowed so that the steps below run after a failure too: a key left in pending would
        // tie every later caller to a dead lookup.
        qCDebug(lcSources, "a shared programme lookup failed; its callers get no programme");
        programme = nullptr;
    }
    // Removed before the promise finishes, so a caller woken by it that asks again meets the cache
    // or a new lookup, not this ended one.
    state->pending.remove(key);
    promise->addResult(programme);
    promise->finish();
}

struct ChannelSource {
    Playlist playlist;
    QString streamId;
    XtreamCredentials credentials;
};

// Gathers what a panel request needs and gives none as soon as one part is lacking. The current
// programme is limited to Xtream playlists; the day's list leaves the type open.
std::optional<ChannelSource> channelSourceOf(const Channel &channel, bool xtreamOnly)
{
    std::optional<Playlist> playlist = PlaylistRegistry::playlistOfChannel(channel);
    if (!playlist || (xtreamOnly && playlist->type != PlaylistSourceType::xtream))
        return std::nullopt;
    std::optional<QString> streamId = liveStreamIdOf(channel);
    if (!streamId)
        return std::nullopt;
    std::optional<XtreamCredentials> credentials = PlaylistRegistry::credentialsOf(playlist->id);
    if (!credentials)
        return std::nullopt;
    return ChannelSource{std::move(*playlist), std::move(*streamId), std::move(*credentials)};
}

} // namespace

ProgrammeSource::ProgrammeSource(HttpClientOptions httpOptions) : m_state(std::make_shared<State>())
{
    m_state->httpOptions = std::move(httpOptions);
}

ProgrammeSource::~ProgrammeSource()
{
    m_state->close();
}

XtreamClient &ProgrammeSource::xtream()
{
    return m_state->client();
}

QCoro::Task<ProgrammePtr> ProgrammeSource::currentProgramme(ChannelPtr channel, int priority, StillWanted stillWanted)
{
    if (!channel)
        co_return ProgrammePtr();
    std::optional<ChannelSource> source = channelSourceOf(*channel, true);
    if (!source)
        co_return ProgrammePtr();
    // A guide that answers with null ends the search as well; the panel is asked only when the
    // guide cannot speak for the channel.
    if (const std::optional<GuideAnswer> stored = nowFromGuide(source->playlist.id, *channel))
        co_return stored->programme;

    // A copy in the coroutine's frame, as the source may be gone before the result comes.
    const StatePtr state = m_state;
    // Both parts are needed, as two playlists may use the same stream id: playlist "a" with stream
    // "42" gives "a:42".
    const QString key = source->playlist.id + QLatin1Char(':') + source->streamId;
    if (const auto cached = state->nowCache.constFind(key);
        cached != state->nowCache.cend() && cached->validUntil > appClock().nowMicros())
        co_return cached->programme;

    QFuture<ProgrammePtr> result;
    if (const auto pending = state->pending.find(key); pending != state->pending.end()) {
        // Joining adds only this caller's test; the lookup keeps the priority of the caller that
        // started it.
        pending->wanted->push_back(std::move(stillWanted));
        result = pending->result;
    } else {
        auto wanted = std::make_shared<std::vector<StillWanted>>();
        wanted->push_back(std::move(stillWanted));
        auto promise = std::make_shared<QPromise<ProgrammePtr>>();
        promise->start();
        result = promise->future();
        // Inserted before the lookup starts: one that ended within the call would remove its key
        // too early, and the later insertion would stay for good.
        state->pending.insert(key, PendingLookup{result, wanted});
        // Not waited for here (it may even end at once): every caller waits on the future.
        runSharedLookup(state, key, std::move(source->credentials), std::move(source->streamId), wanted, priority,
                        std::move(promise));
    }
    co_return co_await result;
}

QCoro::Task<std::vector<ProgrammePtr>> ProgrammeSource::shortEpg(ChannelPtr channel)
{
    if (!channel)
        co_return std::vector<ProgrammePtr>{};
    std::optional<ChannelSource> source = channelSourceOf(*channel, false);
    if (!source)
        co_return std::vector<ProgrammePtr>{};
    const StatePtr state = m_state;
    auto request = state->client().shortEpg(std::move(source->credentials), std::move(source->streamId));
    co_return co_await request;
}

std::optional<GuideAnswer> ProgrammeSource::nowFromGuide(const QString &playlistId, const Channel &channel)
{
    const std::optional<QString> &guideChannel = channel.epgChannelId();
    if (!guideChannel || guideChannel->isEmpty())
        return std::nullopt;
    const std::optional<CatalogueStamp> stamp = guideStampOf(playlistId);
    if (!stamp)
        return std::nullopt;
    const qint64 now = appClock().nowMicros();
    // The limit is 39,600 s, or 11 hours: a stamp of 06:00 still answers at 17:00 and no later.
    if (now - stamp->updatedAt > kStoredGuideMaxAgeMicros)
        return std::nullopt;
    return GuideAnswer{
        storedProgrammeAt(catalogueUiConnection(), playlistId, stamp->gen, *guideChannel, floorMicrosToMillis(now))};
}

std::optional<CatalogueStamp> ProgrammeSource::guideStampOf(const QString &playlistId)
{
    const qint64 now = appClock().nowMicros();
    const std::optional<GuideStampEntry> &cached = m_state->guideStamp;
    // The test against fetchedAt matters when the clock is set back: an age of minus one hour is
    // also below the reuse limit, and the entry would last until the clock caught up.
    if (cached && cached->playlistId == playlistId && now >= cached->fetchedAt &&
        now - cached->fetchedAt < kGuideStampReuseMicros)
        return cached->stamp;
    std::optional<CatalogueStamp> stamp = readCatalogueStamp(CatalogueKindDb::guide, playlistId);
    m_state->guideStamp = GuideStampEntry{now, stamp, playlistId};
    return stamp;
}

void ProgrammeSource::dropGuideStamp()
{
    m_state->guideStamp.reset();
}

QCoro::Task<ProgrammePtr> ProgrammeSource::lookupNow(QString key, XtreamCredentials credentials, QString streamId,
                                                     StillWanted stillWanted, int priority)
{
    // Not a coroutine itself: the state is copied into the inner task, which then does not depend
    // on this object.
    return lookupNowIn(m_state, std::move(key), std::move(credentials), std::move(streamId), std::move(stillWanted),
                       priority);
}

void ProgrammeSource::pruneNowCache()
{
    m_state->prune();
}

qsizetype ProgrammeSource::nowCacheSize() const
{
    return m_state->nowCache.size();
}

bool ProgrammeSource::isNowCached(const QString &key) const
{
    // True for an expired answer too, until it is pruned or replaced.
    return m_state->nowCache.contains(key);
}

int ProgrammeSource::runningLookups() const
{
    return m_state->running;
}

qsizetype ProgrammeSource::waitingLookups() const
{
    return qsizetype(m_state->waiters.size());
}

void ProgrammeSource::cacheNow(const QString &key, qint64 validUntil, ProgrammePtr programme)
{
    // Does not prune first, so entries added here can take the cache past kNowCachePruneAt.
    m_state->store(key, validUntil, std::move(programme));
}

} // namespace telvora
