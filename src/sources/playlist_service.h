#pragma once
// The one service behind the playlists: their channel lists, imports, adds and refreshes.
// UI thread only; the heavy steps run in workers that it waits for.

#include "base/errors.h"
#include "catalogue/catalogue_list.h"
#include "catalogue/records.h"
#include "catalogue/writer.h"
#include "catalogue/reader.h"
#include "sources/catalogue_downloads.h"
#include "sources/guide_import.h"
#include "sources/m3u.h"
#include "sources/playlist.h"
#include "sources/programme_source.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace telvora {

class HttpClient;
class SourceLanguage;

using ChannelListPtr = CatalogueListPtr<Channel>;

// The add was replaced by a newer request of the form; carries no text.
class PlaylistAddSuperseded : public StateError {
public:
    PlaylistAddSuperseded() : StateError(QString()) {}
};

// Answers true once the request that started an add is no longer the current one.
using SupersededTest = std::function<bool()>;

// A stored guide younger than this counts as fresh.
inline constexpr qint64 kGuideStaleMicros = 21'600'000'000;
// A fresh guide is renewed in the background once it is this old.
inline constexpr qint64 kGuideRecheckMicros = 1'200'000'000;

// Channels of the searched list with the earliest-starting matching programme on now.
using ProgrammeSearchMatches = std::vector<std::pair<ChannelPtr, ProgrammePtr>>;
// A programme-title search to run with runCatalogueRead; mapRows turns its rows into matches.
struct ProgrammeSearchQuery {
    QString sql;
    std::vector<DbValue> params;
    std::function<ProgrammeSearchMatches(const CatalogueRows &rows)> mapRows;
};

// Told the new guideChanges count.
using GuideChangesListener = std::function<void(int changes)>;

class PlaylistService : public ProgrammeSource {
public:
    // The language chooses the texts of imports and downloads (English without one); it must
    // outlive the service.
    explicit PlaylistService(const SourceLanguage *language = nullptr);
    virtual ~PlaylistService();
    PlaylistService(const PlaylistService &) = delete;
    PlaylistService &operator=(const PlaylistService &) = delete;

    QString newPlaylistId() const;

    // The active playlists of type xtream, in stored order.
    QList<Playlist> activeXtreamPlaylists() const;
    bool hasActiveXtreamPlaylist() const { return !activeXtreamPlaylists().isEmpty(); }

    // Imports the link into a new playlist's channels and makes it active beside the others;
    // gives the channels of the new active key. Superseded after the import: its rows are
    // deleted and PlaylistAddSuperseded is thrown.
    QCoro::Task<ChannelListPtr> addM3uPlaylist(SupersededTest superseded, QString name, QString link);
    QCoro::Task<ChannelListPtr> addXtreamPlaylist(XtreamCredentials credentials, SupersededTest superseded,
                                                  QString name);
    // Stores the new playlist after the others and appends it to the active ids.
    QCoro::Task<ChannelListPtr> activatePlaylist(Playlist playlist);
    // The channels of the active key (the merged catalogue brought up to date first for "mix");
    // the empty list without an active key.
    QCoro::Task<ChannelListPtr> loadActiveChannels();
    // Downloads the playlist again; none when it has nothing to download from or was removed
    // meanwhile. One refresh per playlist id runs at a time: a request for a playlist whose
    // refresh is running shares that refresh's result.
    QCoro::Task<std::optional<ChannelListPtr>> refreshPlaylist(Playlist playlist);
    bool isRefreshing(const QString &playlistId) const { return m_refreshes.contains(playlistId); }

    // Writes the channels as the playlist's live catalogue (in a worker from 500 channels on),
    // unless skipWrite; then reopens the cached channel list on the new generation when the
    // cache holds the playlist, or always with force.
    QCoro::Task<void> storePlaylistChannels(QString playlistId, std::vector<ChannelPtr> channels, bool skipWrite = false,
                                            bool force = false);

    // Downloads and parses an M3U link in a worker: the number of channels parsed, or, with a
    // target, written there as its new generation. The default channel name follows the
    // interface language at the call.
    QCoro::Task<qint64> importM3u(QString link, std::optional<CatalogueTarget> target = std::nullopt);
    // The expiry of the account behind a panel's get.php link; none for any other link or when
    // the request fails.
    QCoro::Task<std::optional<AccountExpiry>> accountExpiryOfLink(QString link);
    // The live download job into the target, with the default name and the refused-login text
    // in the interface language.
    QFuture<ChannelDownloadResult> downloadLiveChannels(const XtreamCredentials &credentials,
                                                        const CatalogueTarget &target);
    // The film and series download jobs into the target, nameless items named in the interface
    // language; each gives the number of items written.
    QFuture<qint64> downloadFilms(const XtreamCredentials &credentials, const CatalogueTarget &target);
    QFuture<qint64> downloadSeries(const XtreamCredentials &credentials, const CatalogueTarget &target);

    // Completes once the stored guide of the active Xtream playlists is usable: at once while it
    // is fresh (renewing it in the background from 20 minutes on), else after an import, whose
    // failure it passes on. One import runs at a time, shared by every caller.
    QCoro::Task<void> refreshGuide();
    // Imports the guide of each playlist with credentials, one after the other; fails with the
    // last error when none succeeded. Marks the guide fresh when the signature still holds.
    QCoro::Task<void> importGuides(QString signature, QStringList playlistIds);
    // Raised by 1 after each import that found the active playlists unchanged.
    int guideChanges() const { return m_guideChanges; }
    int addGuideChangesListener(GuideChangesListener listener);
    void removeGuideChangesListener(int id);
    // None while the guide is not fresh, for a blank query, or without a stored guide.
    std::optional<ProgrammeSearchQuery> programmeSearchQuery(const QString &query,
                                                             const ChannelListPtr &channels) const;

    // The guide state, UI thread only: the active Xtream ids joined with "," when last judged,
    // whether each had a guide younger than 6 hours, when the oldest was written (or the last
    // import ended), and the import running now.
    std::optional<QString> guideSignature;
    bool guideFresh = false;
    std::optional<qint64> guideOldest;
    std::optional<QFuture<void>> guideRefresh;

    // Limits of the imports and downloads; tests shorten them.
    GuideImportLimits guideLimits;
    M3uImportLimits m3uLimits;
    CatalogueJobLimits jobLimits;
    int accountInfoLimitMs = kAccountInfoLimitMs;

private:
    // The end of both adds: a superseded one drops the rows it wrote and throws; otherwise the
    // credentials (Xtream) are saved and the playlist is made active.
    QCoro::Task<ChannelListPtr> finishAdd(SupersededTest superseded, Playlist playlist,
                                          std::optional<XtreamCredentials> credentials = std::nullopt);
    using SharedRefresh = QFuture<std::optional<ChannelListPtr>>;
    QCoro::Task<std::optional<ChannelListPtr>> refreshOnce(Playlist playlist);
    QCoro::Task<void> runSharedRefresh(Playlist playlist,
                                       std::shared_ptr<QPromise<std::optional<ChannelListPtr>>> promise);
    HttpClient &http();
    // Throws once the service that `alive` came from has gone.
    static void endIfGone(const std::shared_ptr<bool> &alive);
    QCoro::Task<void> runGuideRefresh(QString signature, QStringList playlistIds,
                                      std::shared_ptr<QPromise<void>> promise);

    const SourceLanguage *m_language;
    std::unique_ptr<HttpClient> m_http;
    std::map<QString, SharedRefresh> m_refreshes;
    QString m_guideRefreshSignature; // of the running import
    int m_guideChanges = 0;
    // The catalogue file's rebuilds when the guide was last judged.
    quint64 m_guideRebuilds = 0;
    int m_lastGuideListenerId = 0;
    std::map<int, GuideChangesListener> m_guideChangesListeners;
    // The refreshes and guide imports it started and does not wait for check this after every
    // wait: once the service has gone they end there, touching nothing of it or of the stores.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The channel list of a key: the cached one when the single-entry cache holds the key on its
// current generation, else opened (after the key's legacy file is imported) and cached as the
// only entry.
QCoro::Task<ChannelListPtr> openChannelList(QString key);
// The same, for the storage start-up.
QCoro::Task<void> openChannelListIntoCache(QString key);
// With two or more active ids: when the merged channel catalogue is not built from their
// current generations, or the cache holds no merged list with rows, merges them and reopens the
// merged list into the cache.
QCoro::Task<void> refreshMixChannels();
// Merges the kind's catalogues of the ids into "mix" unless it is built from them already, and
// opens the merged list. A merge for other playlists (of a load that a change of the active
// playlists superseded) may commit after this one: the ids are then merged again, unless this
// load is `superseded` too.
template <typename T>
QCoro::Task<CatalogueListPtr<T>> openMergedList(QStringList ids, std::function<bool()> superseded);
// The cached list of the id, else a newly opened one that is not cached.
ChannelListPtr channelListForKey(const QString &playlistId);
// Drops the id's cached list; with data, deletes its channel rows and its legacy channel file.
QCoro::Task<void> dropPlaylistChannels(QString playlistId, bool data = true);

} // namespace telvora
