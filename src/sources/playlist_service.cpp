/*
 * Adds, refreshes and opens the live channel lists of playlists. An add downloads rows under a new
 * id, and only then stores login, playlist and active ids and loads the channels of the active
 * key. A refresh writes a new generation for an existing id, reopens the list if it is cached and
 * updates the stored count and expiry. Lists opened for a key become the only cache entry, and
 * several active playlists share one merged list. Stored playlists, active ids and even the
 * service can change during a wait, so the code reads or checks them again afterwards.
 */
#include "sources/playlist_service.h"

#include "base/workers.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/table_spec.h"
#include "catalogue/writer.h"
#include "base/http_client.h"
#include "sources/playlist_registry.h"
#include "sources/source_texts.h"
#include "sources/xtream_client.h"

#include <QFile>

#include <qcoro/qcorofuture.h>

namespace telvora {

namespace {

// Reads the registry anew at each call, so after a wait it tells whether the playlist was removed
// meanwhile.
bool isStored(const QString &playlistId)
{
    for (const Playlist &playlist : PlaylistRegistry::loadPlaylists()) {
        if (playlist.id == playlistId)
            return true;
    }
    return false;
}

// The key's channel list opened on its current generation, now the cache's only entry.
ChannelListPtr reopenIntoCache(const QString &key)
{
    // Opened before the cache is touched: if opening throws, the earlier entry stays.
    ChannelListPtr list = openCatalogueList(channelTableSpec(), key);
    replaceWithSingleEntry(catalogueListCaches().channels, key, list);
    return list;
}

// Wraps a worker's future as a task, the form in which importM3u also hands its work to
// downloadIntoLastingCatalogue. The future is taken by value and so lives in the coroutine until
// the job ends.
template <typename T>
QCoro::Task<T> awaited(QFuture<T> job)
{
    co_return co_await job;
}

} // namespace

PlaylistService::PlaylistService(const SourceLanguage *language) : m_language(language) {}
// Running coroutines hold their own pointer to this flag, so they can still read it after the
// service's members are destroyed.
PlaylistService::~PlaylistService()
{
    *m_alive = false;
}

// Static and given the caller's copy of the flag, so that it reads no member of a service that may
// no longer exist.
void PlaylistService::endIfGone(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw StateError(QStringLiteral("The playlist service has gone."));
}

QString PlaylistService::newPlaylistId() const
{
    return PlaylistRegistry::newPlaylistId();
}

// The active ids are read once, before the loop; the result follows the order of the stored
// playlists, not of the ids.
QList<Playlist> PlaylistService::activeXtreamPlaylists() const
{
    const QStringList activeIds = PlaylistRegistry::activePlaylistIds();
    QList<Playlist> active;
    for (const Playlist &playlist : PlaylistRegistry::loadPlaylists()) {
        if (playlist.type == PlaylistSourceType::xtream && activeIds.contains(playlist.id))
            active.append(playlist);
    }
    return active;
}

// Made at the first request. The receive timeout is copied from m3uLimits at that moment, so
// changing the limit later does not reach an existing client.
HttpClient &PlaylistService::http()
{
    if (!m_http) {
        HttpClientOptions options;
        options.receiveTimeoutMs = m3uLimits.receiveTimeoutMs;
        m_http = std::make_unique<HttpClient>(options);
    }
    return *m_http;
}

QCoro::Task<ChannelListPtr> PlaylistService::addM3uPlaylist(SupersededTest superseded, QString name, QString link)
{
    // Checked before anything is downloaded, so a name in use fails the add without writing a row.
    PlaylistRegistry::ensureNameFree(name);
    // The id is needed before the playlist exists, because the import writes its rows under it.
    const QString id = newPlaylistId();
    // Both run at once; an import error fails the add.
    QCoro::Task<qint64> import = downloadIntoLastingCatalogue<qint64>(
        [this, link, id] { return importM3u(link, CatalogueTarget::forChannels(id)); });
    QCoro::Task<std::optional<AccountExpiry>> expiryLookup = accountExpiryOfLink(link);
    // The expiry lookup was started above and goes on during this wait, so the add takes about as
    // long as the slower of the two, not their sum.
    const qint64 count = co_await import;
    const std::optional<AccountExpiry> expiry = co_await expiryLookup;
    QCoro::Task<ChannelListPtr> finished =
        finishAdd(std::move(superseded), Playlist{id, name.trimmed(), PlaylistSourceType::m3u, link, count, expiry});
    co_return co_await finished;
}

QCoro::Task<ChannelListPtr> PlaylistService::addXtreamPlaylist(XtreamCredentials credentials,
                                                               SupersededTest superseded, QString name)
{
    PlaylistRegistry::ensureNameFree(name);
    const QString id = newPlaylistId();
    // The lambda holds copies of the login and id, so it does not depend on the caller's
    // arguments.
    QCoro::Task<ChannelDownloadResult> job = downloadIntoLastingCatalogue<ChannelDownloadResult>(
        [this, credentials, id] { return awaited(downloadLiveChannels(credentials, CatalogueTarget::forChannels(id))); });
    const ChannelDownloadResult downloaded = co_await job;
    QCoro::Task<ChannelListPtr> finished = finishAdd(
        std::move(superseded),
        Playlist{id, name.trimmed(), PlaylistSourceType::xtream, std::nullopt, downloaded.count, downloaded.expiry},
        std::move(credentials));
    // The count and expiry came with the download result, so unlike an M3U link no separate
    // account request is made.
    co_return co_await finished;
}

QCoro::Task<ChannelListPtr> PlaylistService::finishAdd(SupersededTest superseded, Playlist playlist,
                                                       std::optional<XtreamCredentials> credentials)
{
    // An empty test means that the add cannot be superseded. It is asked after the download and
    // before the login, playlist or active ids are stored, so the channel rows are all there is to
    // undo.
    if (superseded && superseded()) {
        QCoro::Task<void> dropped = dropPlaylistChannels(playlist.id);
        co_await dropped;
        throw PlaylistAddSuperseded();
    }
    if (credentials) {
        // Stored as the user typed them; the address is normalised only when used.
        QCoro::Task<void> saved = PlaylistRegistry::saveCredentials(playlist.id, *credentials);
        // The login is saved before the playlist enters the stored list, so whoever finds the
        // playlist there can also find its login.
        co_await saved;
    }
    QCoro::Task<ChannelListPtr> activated = activatePlaylist(std::move(playlist));
    co_return co_await activated;
}

QCoro::Task<ChannelListPtr> PlaylistService::activatePlaylist(Playlist playlist)
{
    // Read before the playlist is stored: afterwards the fallback to the first playlist would make
    // the ids non-empty, and the first add could not be told from later ones.
    QStringList activeIds = PlaylistRegistry::activePlaylistIds();
    const bool first = activeIds.isEmpty();
    // The first playlist becomes the active key: its list is opened and cached now.
    QCoro::Task<void> stored = storePlaylistChannels(playlist.id, {}, true, first);
    co_await stored;
    // Loaded after the wait, so that changes made to the list meanwhile are kept.
    QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
    playlists.append(playlist);
    // Must come before saveActiveIds, which drops ids that have no stored playlist. Adding B
    // beside an active A then saves A, B, and the active key becomes the merged one.
    PlaylistRegistry::savePlaylists(playlists);
    activeIds.append(playlist.id);
    PlaylistRegistry::saveActiveIds(activeIds);
    QCoro::Task<ChannelListPtr> loaded = loadActiveChannels();
    co_return co_await loaded;
}

QCoro::Task<ChannelListPtr> PlaylistService::loadActiveChannels()
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    if (!key)
        co_return emptyCatalogueList<Channel>();
    // The merge comes first, so that openChannelList finds the up-to-date merged list in the cache
    // and returns it.
    if (*key == kMixCatalogueKey) {
        QCoro::Task<void> merged = refreshMixChannels();
        co_await merged;
    }
    QCoro::Task<ChannelListPtr> opened = openChannelList(*key);
    co_return co_await opened;
}

QCoro::Task<std::optional<ChannelListPtr>> PlaylistService::refreshPlaylist(Playlist playlist)
{
    SharedRefresh shared;
    if (const auto running = m_refreshes.find(playlist.id); running != m_refreshes.end()) {
        shared = running->second;
    } else {
        auto promise = std::make_shared<QPromise<std::optional<ChannelListPtr>>>();
        promise->start();
        shared = promise->future();
        // Entered before the refresh starts: one that ends at once erases its entry inside that
        // call, and an entry added afterwards would stay and hand its old result to every later
        // request.
        m_refreshes.emplace(playlist.id, shared);
        // Not waited for here (it may even end at once): every caller waits on the shared future.
        runSharedRefresh(std::move(playlist), std::move(promise));
    }
    // Waits on its own copy of the future, so the erased map entry does not matter to it.
    co_return co_await shared;
}

QCoro::Task<void> PlaylistService::runSharedRefresh(Playlist playlist,
                                                    std::shared_ptr<QPromise<std::optional<ChannelListPtr>>> promise)
{
    // Copied because the playlist is moved into refreshOnce, while the id is still needed to erase
    // the map entry.
    const QString id = playlist.id;
    auto alive = m_alive;
    try {
        QCoro::Task<std::optional<ChannelListPtr>> refresh = refreshOnce(std::move(playlist));
        const std::optional<ChannelListPtr> result = co_await refresh;
        promise->addResult(result);
    } catch (...) {
        // Kept in the promise, so that every caller sharing this refresh receives the same error.
        promise->setException(std::current_exception());
    }
    // Erased before the promise finishes, so a caller that resumes and asks again starts a new
    // refresh instead of joining the ended one. The map is a member and is touched only while the
    // service lives.
    if (*alive)
        m_refreshes.erase(id);
    promise->finish();
}

QCoro::Task<std::optional<ChannelListPtr>> PlaylistService::refreshOnce(Playlist playlist)
{
    const QString id = playlist.id;
    const CatalogueTarget target = CatalogueTarget::forChannels(id);
    auto alive = m_alive;
    std::optional<qint64> count;
    std::optional<AccountExpiry> expiry;
    if (playlist.type == PlaylistSourceType::xtream) {
        const std::optional<XtreamCredentials> credentials = PlaylistRegistry::credentialsOf(id);
        if (!credentials)
            co_return std::nullopt;
        QCoro::Task<ChannelDownloadResult> job = downloadIntoLastingCatalogue<ChannelDownloadResult>(
            [this, alive, login = *credentials, target] {
                // Must stay ahead of the next line, which reads members of the service. If the
                // service has gone the throw ends the download there.
                endIfGone(alive);
                return awaited(downloadLiveChannels(login, target));
            });
        const ChannelDownloadResult downloaded = co_await job;
        count = downloaded.count;
        expiry = downloaded.expiry;
    } else {
        if (!playlist.m3uUrl)
            co_return std::nullopt;
        QCoro::Task<qint64> import =
            downloadIntoLastingCatalogue<qint64>([this, alive, link = *playlist.m3uUrl, target] {
                // The same check as for an Xtream login: importM3u reads the language and limits
                // from the service.
                endIfGone(alive);
                return importM3u(link, target);
            });
        QCoro::Task<std::optional<AccountExpiry>> expiryLookup = accountExpiryOfLink(*playlist.m3uUrl);
        count = co_await import;
        expiry = co_await expiryLookup;
    }
    // Gone meanwhile: the stores open now may be another session's.
    if (!*alive)
        co_return std::nullopt;
    if (!isStored(id)) {
        // Removed while it downloaded: what it wrote goes too.
        QCoro::Task<void> dropped = dropPlaylistChannels(id);
        co_await dropped;
        co_return std::nullopt;
    }
    // The download has already written the rows, so only the cached list is reopened. Without
    // force, refreshing a playlist that is not cached leaves the cache's single entry in place.
    // When the merged list is the one cached, the next loadActiveChannels brings it up to date.
    QCoro::Task<void> reopened = storePlaylistChannels(id, {}, true);
    co_await reopened;
    if (!*alive)
        co_return std::nullopt;
    // Read again after the waits and changed only in count and expiry, so a rename or other edit
    // made during the download is not overwritten by the playlist passed in.
    QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
    for (Playlist &stored : playlists) {
        if (stored.id != id)
            continue;
        stored.channelCount = count.value_or(stored.channelCount);
        // A lookup that gave nothing keeps the expiry stored earlier.
        if (expiry)
            stored.expiry = expiry;
    }
    PlaylistRegistry::savePlaylists(playlists);
    co_return channelListForKey(id);
}

// With skipWrite the rows must already be stored and the channels argument is ignored; refreshes
// and adds use it that way.
QCoro::Task<void> PlaylistService::storePlaylistChannels(QString playlistId, std::vector<ChannelPtr> channels,
                                                         bool skipWrite, bool force)
{
    if (!skipWrite) {
        QCoro::Task<void> written = writeChannelList(playlistId, std::move(channels));
        co_await written;
    }
    // reopenIntoCache evicts every other key, so a playlist that is not cached is left out unless
    // the caller forces it.
    if (!force && !catalogueListCaches().channels.contains(playlistId))
        co_return;
    reopenIntoCache(playlistId);
}

QCoro::Task<qint64> PlaylistService::importM3u(QString link, std::optional<CatalogueTarget> target)
{
    // The default name, limits and target are copied here on the UI thread; the worker's lambda
    // does not capture the service.
    auto job = runInWorker([link, defaultName = defaultItemName(m_language), target, limits = m3uLimits] {
        return importM3uLink(link, defaultName, target, limits);
    });
    co_return co_await job;
}

QCoro::Task<std::optional<AccountExpiry>> PlaylistService::accountExpiryOfLink(QString link)
{
    const std::optional<XtreamCredentials> credentials = XtreamCredentials::fromGetLink(link);
    if (!credentials)
        co_return std::nullopt;
    // Lives in this coroutine until the request ends, borrowing the shared HTTP client of the
    // service.
    XtreamClient client(http());
    client.accountInfoLimitMs = accountInfoLimitMs;
    QCoro::Task<std::optional<AccountExpiry>> info = client.accountInfo(*credentials);
    co_return co_await info;
}

// Both texts are picked at the call, so a language change during the download does not affect a
// job already started.
QFuture<ChannelDownloadResult> PlaylistService::downloadLiveChannels(const XtreamCredentials &credentials,
                                                                     const CatalogueTarget &target)
{
    return runChannelDownload(credentials, defaultItemName(m_language),
                              sourceText(m_language, QStringLiteral("Invalid Xtream credentials."),
                                         QStringLiteral("Identifiants Xtream invalides.")),
                              target, jobLimits);
}

QFuture<qint64> PlaylistService::downloadFilms(const XtreamCredentials &credentials, const CatalogueTarget &target)
{
    return runFilmDownload(credentials, defaultItemName(m_language), target, jobLimits);
}

QFuture<qint64> PlaylistService::downloadSeries(const XtreamCredentials &credentials, const CatalogueTarget &target)
{
    return runSeriesDownload(credentials, defaultItemName(m_language), target, jobLimits);
}

QCoro::Task<ChannelListPtr> openChannelList(QString key)
{
    {
        // A cached list that a later commit made stale is opened again: its rows go with the
        // next commit of the key, and a list whose generation has gone reads no row.
        const auto &cache = catalogueListCaches().channels;
        if (const auto found = cache.find(key); found != cache.end() && isCurrentCatalogueList(*found->second, key))
            co_return found->second;
    }
    // Waited for before opening, so that rows taken from the legacy file are already in the
    // generation that the list is opened on.
    QFuture<void> legacy = importLegacyCatalogueOnce(CatalogueKindDb::channels, QStringLiteral("channels_"), key);
    co_await legacy;
    co_return reopenIntoCache(key);
}

QCoro::Task<void> openChannelListIntoCache(QString key)
{
    QCoro::Task<ChannelListPtr> opened = openChannelList(std::move(key));
    co_await opened;
}

QCoro::Task<void> refreshMixChannels()
{
    const QStringList ids = PlaylistRegistry::activePlaylistIds();
    // With fewer than two active playlists the active key is not the merged one, so there is
    // nothing to merge.
    if (ids.size() < 2)
        co_return;
    const ChannelListPtr cached = cachedChannelList(kMixCatalogueKey);
    // The merge is skipped only if the cached list has rows, the merged catalogue was built from
    // these ids, and the list is on its current generation. An empty cached list always takes the
    // longer way.
    if (!cached->isEmpty() && isMixCatalogueCurrent(CatalogueKindDb::channels, ids) &&
        isCurrentCatalogueList(*cached, kMixCatalogueKey))
        co_return;
    // The ids are compared in order with those active at the time of asking, so a change from A, B
    // to A, C supersedes this load.
    QCoro::Task<ChannelListPtr> merged =
        openMergedList<Channel>(ids, [ids] { return PlaylistRegistry::activePlaylistIds() != ids; });
    ChannelListPtr list = co_await merged;
    // The merged list replaces the cached one (of an earlier generation, or of another key); no
    // channel is written. A load that the active playlists outdated leaves the cache to theirs.
    if (PlaylistRegistry::activePlaylistIds() == ids)
        replaceWithSingleEntry(catalogueListCaches().channels, kMixCatalogueKey, list);
}

// The test is called without a check for emptiness, so callers must pass a real one. Suppose a
// load for A, B is overtaken by one for A, B, C and its merge commits last: the newer load finds
// the catalogue not built from its ids and merges again, up to three attempts in all.
template <typename T>
QCoro::Task<CatalogueListPtr<T>> openMergedList(QStringList ids, std::function<bool()> superseded)
{
    const CatalogueKindDb kind = tableSpecOf<T>().kind;
    // Nothing is merged for playlists that are no longer the active ones: such a merge, landing
    // after the one of the active playlists, would make their list stale.
    for (int attempt = 0; attempt < 3 && !superseded(); ++attempt) {
        QCoro::Task<> merged = rebuildMixCatalogue(kind, ids);
        co_await merged;
        CatalogueListPtr<T> list = openCatalogueList(tableSpecOf<T>(), kMixCatalogueKey);
        // Read after the list: a merge committed in between leaves the list off the current
        // generation.
        if (superseded() || (isMixCatalogueCurrent(kind, ids) && isCurrentCatalogueList(*list, kMixCatalogueKey)))
            co_return list;
    }
    // Reached when superseded before an attempt or after three attempts without a match. It opens
    // whatever is merged now, so a caller compares the active ids before caching the list, as
    // refreshMixChannels does.
    co_return openCatalogueList(tableSpecOf<T>(), kMixCatalogueKey);
}

// The template's body is in this source file, so other sources can link only to the record types
// instantiated here; a new type needs its own line.
template QCoro::Task<CatalogueListPtr<Channel>> openMergedList(QStringList, std::function<bool()>);
template QCoro::Task<CatalogueListPtr<Film>> openMergedList(QStringList, std::function<bool()>);
template QCoro::Task<CatalogueListPtr<Series>> openMergedList(QStringList, std::function<bool()>);

// A cached list is returned without a check of its generation; refreshOnce reopens the entry
// before it asks.
ChannelListPtr channelListForKey(const QString &playlistId)
{
    const auto &cache = catalogueListCaches().channels;
    if (const auto found = cache.find(playlistId); found != cache.end())
        return found->second;
    return openCatalogueList(channelTableSpec(), playlistId);
}

QCoro::Task<void> dropPlaylistChannels(QString playlistId, bool data)
{
    // The cached list goes first, so that nobody is handed it while its rows are being deleted.
    catalogueListCaches().channels.erase(playlistId);
    if (!data)
        co_return;
    QFuture<void> deleted = deletePlaylistCatalogue(playlistId, {CatalogueKindDb::channels});
    co_await deleted;
    // The file that openChannelList imports old channels from; it is removed once the rows are
    // deleted.
    const QString file = legacyCatalogueFilePath(QStringLiteral("channels_") + playlistId);
    if (QFile::exists(file))
        QFile::remove(file);
}

} // namespace telvora
