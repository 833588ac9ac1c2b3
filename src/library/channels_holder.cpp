/*
 * Keeps the state of the live channels and changes it after loads, adds, refreshes, removals and
 * the user's choices. The network work runs as coroutines that can outlive the holder, so they
 * share a flag with it and look at that flag before they touch it again. A request counter decides
 * whether a late result of the add and test forms still counts, and a comparison of the active ids
 * does the same for list loads. Refreshes of many playlists go through a few loops, in which a
 * timed turn limits how long one slow playlist holds up the next.
 */
#include "library/channels_holder.h"

#include "base/platform_services.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/stored_catalogue_lists.h"
#include "library/category_order.h"
#include "library/library_log.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/notice_center.h"
#include "sources/playlist_registry.h"
#include "sources/source_bounds.h"
#include "sources/xtream_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace telvora {

// The outcome of one playlist's turn in the refresh of all playlists, or in the download after
// the file is made again: settled by its work or by the end of the turn, whichever comes first.
struct RefreshTurn {
    // Started at once, so the turn can be waited on or settled in either order.
    RefreshTurn() { promise.start(); }
    bool settled = false;
    bool gotList = false;
    QPromise<void> promise;
    void settle(bool got)
    {
        // The first caller wins. If the timer settles with false and the work comes later with
        // true, gotList stays false and the promise is finished only once.
        if (settled)
            return;
        settled = true;
        // Written before the promise finishes, so whoever resumes on it reads the final value.
        gotList = got;
        promise.finish();
    }
};

namespace {

// The old object when the contents did not change, so that memos keyed on it stay valid.
template <typename T>
std::shared_ptr<const T> keptIfEqual(const std::shared_ptr<const T> &old, T fresh)
{
    // A null old pointer counts as a change, so the result is never null.
    if (old && *old == fresh)
        return old;
    return std::make_shared<const T>(std::move(fresh));
}

QString nameTakenText()
{
    return tx(QStringLiteral("This name is already used."), QStringLiteral("Ce nom est déjà utilisé."));
}

// Settles the turn once the work ends, however it ends.
QCoro::Task<void> settleWhenDone(QCoro::Task<void> work, std::shared_ptr<RefreshTurn> turn)
{
    co_await work;
    // The work reports its own success or failure; true here only says that it is over.
    turn->settle(true);
}

// Playlists downloaded at once by a refresh of all of them, and after the file is made again:
// every download holds a whole answer in memory while it parses it.
int playlistWorkerCount()
{
    return deviceFlags().isConstrainedDevice ? 1 : 3;
}

// Runs on without being awaited, so everything it needs is passed by value and kept in its frame.
// The holder is a bare pointer and may be used only while *alive is true.
QCoro::Task<void> followRefresh(QCoro::Task<std::optional<ChannelListPtr>> refresh, std::shared_ptr<RefreshTurn> turn,
                                ChannelsHolder *holder, std::shared_ptr<bool> alive, QString playlistId)
{
    // Stays false both when the refresh throws and when it ends without a list.
    bool got = false;
    try {
        const std::optional<ChannelListPtr> result = co_await refresh;
        got = result.has_value();
    } catch (...) {
        // A failed playlist is skipped. No text: a panel's address carries the password.
        qCDebug(lcLibrary, "a playlist refresh failed; the playlist is skipped");
    }
    // Done before the turn settles, so that the waiting refresh goes on with recents and
    // favourites already moved to the playlist's present addresses.
    if (got && *alive && !holder->isClosed())
        holder->adoptEncodedLiveAddresses(playlistId);
    // Inside its turn a playlist needs no reload of its own: refreshLoop notes that an active one
    // changed, and refreshAllPlaylists loads the whole set once at the end.
    if (!turn->settled) {
        turn->settle(got);
        co_return;
    }
    // Given up on but done now: an active playlist's list on screen names a dropped generation.
    if (got && *alive && !holder->isClosed() && holder->state().activeIds.contains(playlistId)) {
        QCoro::Task<void> reload = holder->reloadChannels();
        co_await reload;
    }
}

// Uses nothing of the holder, so it can run after the holder is gone. The watch was started by
// removePlaylist, so the traced time covers the whole removal and not just the deletion of the
// rows.
QCoro::Task<void> purgePlaylistData(QString playlistId, QElapsedTimer watch)
{
    QFuture<void> deleted = deletePlaylistCatalogue(playlistId);
    try {
        co_await deleted;
    } catch (...) {
        // Rows left behind go at the next start.
        qCDebug(lcLibrary, "the rows of a removed playlist could not be deleted");
        co_return;
    }
    traceEvent(QStringLiteral("playlist.purge"), QString::number(watch.elapsed()) + QStringLiteral(" ms"));
}

} // namespace

// The service and the data owner are kept as pointers and used later without a check, so both must
// outlive the holder.
ChannelsHolder::ChannelsHolder(PlaylistService &service, PlaylistDataOwner &playlistData, QObject *parent)
    : StateHolder(ChannelsState::initial(), parent), m_service(&service),
      m_programmeGuide(new SourceProgrammeGuide(service, this)), m_playlistData(&playlistData)
{
    loadStoredChannels();
    connect(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt, this,
            &ChannelsHolder::downloadAgainAfterRebuild);
}

// Suspended coroutines hold this flag too. Once it is false they return without touching the
// holder's members.
ChannelsHolder::~ChannelsHolder()
{
    *m_alive = false;
}

// Adds a narrower signal to the base class's publish: a change of, say, the selected category
// alone does not reach those who listen for playlists.
bool ChannelsHolder::publish(ChannelsState next)
{
    if (!StateHolder::publish(std::move(next)))
        return false;
    // The panel rebuilds only when the playlists or the active ids change.
    QList<Playlist> playlistsNow = playlists();
    QStringList activeNow = activeIds();
    if (playlistsNow != m_toldPlaylists || activeNow != m_toldActiveIds) {
        // The remembered values are replaced before the signal goes out, so a slot that publishes
        // again compares against the new ones and does not announce the same change twice.
        m_toldPlaylists = std::move(playlistsNow);
        m_toldActiveIds = std::move(activeNow);
        Q_EMIT playlistsChanged();
    }
    return true;
}

QList<Playlist> ChannelsHolder::playlists() const
{
    return state().playlists ? *state().playlists : QList<Playlist>();
}

// Stops no work under way. Reloads and the downloads after a rebuild look at the flag when they
// resume and then leave the state alone.
void ChannelsHolder::close()
{
    m_closed = true;
}

// Reads again what depends on the active playlists and copies the rest, such as recents and
// favourites, from the current state. The result is returned and not published, so a caller can
// add its own changes and show everything in one step.
ChannelsState ChannelsHolder::rebuildState(const ChannelListPtr &channels) const
{
    const ChannelsState &current = state();
    ChannelsState next = current.copyWith();
    // One key serves all the lookups below, so that order, usage and controlled categories belong
    // to the same catalogue.
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    next.playlists = keptIfEqual(current.playlists, PlaylistRegistry::loadPlaylists());
    next.activeKey = key;
    next.activeIds = PlaylistRegistry::activePlaylistIds();
    next.categoryOrder = keptIfEqual(current.categoryOrder, channelCategoryOrder(key));
    next.categoryUsage = UsageStore::liveCategoryUsage(key);
    next.itemUsage = UsageStore::liveItemUsage(key);
    next.controlledCategories = controlledChannelCategories(key);
    next.channels = channels;
    return next;
}

void ChannelsHolder::finishPlaylistAdd(const ChannelListPtr &channels)
{
    traceEvent(QStringLiteral("playlist.add"), QString::number(channels->length()) + QStringLiteral(" channels"));
    // The list of the active playlists as the add left them: a reload it superseded ends here.
    publish(rebuildState(channels).copyWith({.loading = false, .busy = false, .clearSelection = true}));
}

void ChannelsHolder::loadStoredChannels()
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    // Without an active key the list is empty rather than null, because the state's channels are
    // dereferenced without a check.
    const ChannelListPtr channels = key ? cachedChannelList(*key) : emptyCatalogueList<Channel>();
    ChannelsState next = rebuildState(channels);
    // rebuildState does not read these two. They come from storage here, and later changes are
    // made by methods that update the state and the storage together.
    next.recentUrls = keptIfEqual(next.recentUrls, recentChannelUrls());
    next.favouriteUrls = keptIfEqual(next.favouriteUrls, favoriteChannelUrls());
    publish(std::move(next));
    if (key == kMixCatalogueKey && state().channels->isEmpty()) {
        // Not waited for: the merged list arrives with its own state.
        reloadChannels();
    }
}

// Goes by the key of the state on screen and not by the registry's, so the usage belongs to the
// list that is shown.
void ChannelsHolder::reloadLiveUsage()
{
    const std::optional<QString> key = state().activeKey;
    emitState({.categoryUsage = UsageStore::liveCategoryUsage(key), .itemUsage = UsageStore::liveItemUsage(key)});
}

// Loads the channels of the active playlists, or gives nullopt if the active ids changed during
// the load. Say the ids are a and b at the start and b is switched off meanwhile: the ids now
// differ, so the list that still holds b's channels is dropped.
QCoro::Task<std::optional<ChannelListPtr>> ChannelsHolder::loadActiveSet()
{
    const QStringList ids = PlaylistRegistry::activePlaylistIds();
    QCoro::Task<ChannelListPtr> load = m_service->loadActiveChannels();
    ChannelListPtr channels = co_await load;
    // Only the registry is read after the wait, not the holder, which may be gone by now. The
    // callers check the flag themselves.
    if (PlaylistRegistry::activePlaylistIds() != ids)
        co_return std::nullopt;
    co_return channels;
}

QCoro::Task<void> ChannelsHolder::reloadChannels(bool clearSelection)
{
    // A copy of the shared pointer, kept in the coroutine's frame: m_alive is a member and could
    // not be read after the holder's end.
    auto alive = m_alive;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<ChannelListPtr>> load = loadActiveSet();
        const std::optional<ChannelListPtr> channels = co_await load;
        // A superseded load leaves the loading mark as it is, for the change that replaced the
        // active ids brings its own state.
        if (!*alive || m_closed || !channels)
            co_return;
        publish(rebuildState(*channels).copyWith({.loading = false, .clearSelection = clearSelection}));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed load must not leave the screens waiting for a list that never comes.
    if (*alive && !m_closed)
        emitState({.loading = false});
    // Passed on only after the loading mark is cleared, so that the awaiting caller can handle the
    // failure while the screens are already released.
    std::rethrow_exception(failure);
}

// Reloads the channel list if it no longer belongs to the current generation of its catalogue.
// While one such reload runs, further calls return at once.
void ChannelsHolder::reopenStaleList()
{
    const std::optional<QString> key = state().activeKey;
    if (m_closed || m_reopening || !key)
        return;
    try {
        if (isCurrentCatalogueList(*state().channels, *key))
            return;
    } catch (...) {
        // The list stays on screen, and since m_reopening is not set yet, a later call checks
        // again.
        qCDebug(lcLibrary, "the channel list's generation could not be checked");
        return;
    }
    m_reopening = true;
    // The holder and the flag are parameters and not captures: parameters are copied into the
    // coroutine's frame, whereas captures live in the temporary lambda, which is gone after this
    // statement.
    [](ChannelsHolder *holder, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        try {
            QCoro::Task<void> reload = holder->reloadChannels();
            co_await reload;
        } catch (...) {
            qCDebug(lcLibrary, "a stale channel list could not be reopened");
        }
        if (*alive)
            holder->m_reopening = false;
    }(this, m_alive);
}

// Switches one playlist on or off. With a and b active, toggling b leaves a; toggling a after that
// returns false and changes nothing, because the last active playlist cannot be switched off here.
// True comes once the reload has ended, even if a newer change superseded it.
QCoro::Task<bool> ChannelsHolder::toggleActivePlaylist(QString playlistId)
{
    QStringList ids = state().activeIds;
    if (ids.contains(playlistId)) {
        if (ids.size() == 1)
            co_return false;
        ids.removeAll(playlistId);
    } else {
        ids.append(playlistId);
    }
    QCoro::Task<void> applied = applyActiveIds(std::move(ids));
    co_await applied;
    co_return true;
}

// If the reload fails, its exception reaches the caller, but the new ids are saved and in the
// state by then.
QCoro::Task<void> ChannelsHolder::applyActiveIds(QStringList ids)
{
    // Saved before the reload, since loadActiveSet and rebuildState take the ids from the
    // registry.
    PlaylistRegistry::saveActiveIds(ids);
    // Read back instead of using the argument, so that the state shows what the registry really
    // holds.
    emitState({.activeIds = PlaylistRegistry::activePlaylistIds(), .loading = true});
    QCoro::Task<void> reload = reloadChannels(true);
    co_await reload;
}

namespace {

// What a failed download tells a user that the operation's own text does not: a page that is
// no playlist, a link to one stream, an HTTP error and its code, a server that never answered,
// an answer too large, entries of which none could be stored. None for a failure without more
// to say.
std::optional<QString> downloadFailureText(std::exception_ptr failure)
{
    const AppLocalizations &l10n = currentLocalizations();
    // Rethrowing is the way to tell the types apart, as an exception_ptr cannot be inspected
    // directly.
    try {
        std::rethrow_exception(failure);
    } catch (const NothingUsableError &e) {
        // The number of entries picks between the plural text and the text for a single one, and
        // fills the placeholder of the plural.
        const qint64 n = e.entries();
        if (e.kind() == SourceKind::playlist)
            return l10n.plural(n,
                               tx(QStringLiteral("None of the playlist's %1 entries has a stream address the player can "
                                                 "open."),
                                  QStringLiteral("Aucune des %1 entrées de la playlist n'a d'adresse de flux que le "
                                                 "lecteur peut ouvrir.")),
                               tx(QStringLiteral("The playlist's one entry has no stream address the player can open."),
                                  QStringLiteral("L'unique entrée de la playlist n'a pas d'adresse de flux que le "
                                                 "lecteur peut ouvrir.")))
                .arg(n);
        return l10n.plural(n,
                           tx(QStringLiteral("None of the server's %1 channels could be read."),
                              QStringLiteral("Aucune des %1 chaînes du serveur n'a pu être lue.")),
                           tx(QStringLiteral("The server's one channel could not be read."),
                              QStringLiteral("L'unique chaîne du serveur n'a pas pu être lue.")))
            .arg(n);
    } catch (const SingleStreamError &) {
        return tx(QStringLiteral("The link is a single stream, not a list of channels."),
                  QStringLiteral("Le lien mène à un seul flux, pas à une liste de chaînes."));
    } catch (const NotASourceError &e) {
        if (e.kind() == SourceKind::playlist)
            return tx(QStringLiteral("The link answers with a page that is not a playlist."),
                      QStringLiteral("Le lien renvoie une page qui n'est pas une playlist."));
        return tx(QStringLiteral("The server's answer is not a channel list."),
                  QStringLiteral("La réponse du serveur n'est pas une liste de chaînes."));
    } catch (const SourceTooLargeError &e) {
        if (e.kind() == SourceKind::playlist)
            return tx(QStringLiteral("The playlist is too large."), QStringLiteral("La playlist est trop volumineuse."));
        return tx(QStringLiteral("The server's channel list is too large."),
                  QStringLiteral("La liste de chaînes du serveur est trop volumineuse."));
    } catch (const HttpStatusError &e) {
        return tx(QStringLiteral("The server answered with error %1."), QStringLiteral("Le serveur a répondu par l'erreur %1."))
            .arg(e.status());
    } catch (const HttpTimeoutError &) {
        return tx(QStringLiteral("The server did not answer in time."),
                  QStringLiteral("Le serveur n'a pas répondu à temps."));
    } catch (...) {
    }
    // Left to the caller, who puts its own general sentence in place of the missing one.
    return std::nullopt;
}

// The form's error line of a failed add.
QString m3uAddFailureText(std::exception_ptr failure)
{
    // Failures with a text of this form are caught first. The others go to downloadFailureText,
    // and the general sentence stands in for those it does not know either.
    try {
        std::rethrow_exception(failure);
    } catch (const PlaylistNameTakenError &) {
        return nameTakenText();
    } catch (const CatalogueDiskFullError &) {
        return tx(QStringLiteral("Couldn't load the playlist."), QStringLiteral("Impossible de charger la playlist.")) +
               QLatin1Char(' ') + diskFullFailureText(currentLocalizations());
    } catch (...) {
        return downloadFailureText(failure).value_or(
            tx(QStringLiteral("Couldn't load the playlist."), QStringLiteral("Impossible de charger la playlist.")));
    }
}

// Works like the text for a link, but for refused credentials the exception's own message is
// shown.
QString xtreamAddFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PlaylistNameTakenError &) {
        return nameTakenText();
    } catch (const InvalidCredentialsError &e) {
        return e.message();
    } catch (const CatalogueDiskFullError &) {
        return tx(QStringLiteral("Couldn't connect to the Xtream server."),
                  QStringLiteral("Connexion au serveur Xtream impossible.")) +
               QLatin1Char(' ') + diskFullFailureText(currentLocalizations());
    } catch (...) {
        return downloadFailureText(failure).value_or(tx(QStringLiteral("Couldn't connect to the Xtream server."),
                                                        QStringLiteral("Connexion au serveur Xtream impossible.")));
    }
}

} // namespace

// The common course of both kinds of add. Say an add is request 4 and the form is cancelled, which
// makes the counter 5: the test given to the service now answers true, the service can end the add
// with PlaylistAddSuperseded, and that is swallowed here because the form no longer belongs to
// request 4.
QCoro::Task<void> ChannelsHolder::runPlaylistAdd(ChannelsChange started, AddStart start, AddFailureText failureText)
{
    const qint64 request = ++m_requestCounter;
    auto alive = m_alive;
    emitState(started);
    // The flag is tested first, and || stops there when the holder is gone, so the counter, a
    // member, is not read in that case.
    SupersededTest superseded = [this, alive, request] { return !*alive || m_requestCounter != request; };
    std::exception_ptr failure;
    try {
        QCoro::Task<ChannelListPtr> add = start(std::move(superseded));
        const ChannelListPtr channels = co_await add;
        if (*alive)
            finishPlaylistAdd(channels);
    } catch (const PlaylistAddSuperseded &) {
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the current request shows its error.
    if (failure && *alive && m_requestCounter == request)
        emitState({.busy = false, .formError = failureText(failure)});
}

QCoro::Task<void> ChannelsHolder::addM3uPlaylist(QString link, QString name)
{
    // The lambda holds copies of the link and the name. The add goes on after this call has
    // returned, and runPlaylistAdd keeps the function in its own frame until then.
    return runPlaylistAdd(
        {.busy = true, .clearTest = true},
        [service = m_service, link, name](SupersededTest superseded) {
            return service->addM3uPlaylist(std::move(superseded), name, link);
        },
        &m3uAddFailureText);
}

QCoro::Task<void> ChannelsHolder::addXtreamPlaylist(XtreamCredentials credentials, QString name)
{
    // The link test's fields stay.
    return runPlaylistAdd(
        {.busy = true},
        [service = m_service, credentials, name](SupersededTest superseded) {
            return service->addXtreamPlaylist(credentials, std::move(superseded), name);
        },
        &xtreamAddFailureText);
}

// Draws its number from the same counter as the adds, so a test supersedes an add under way and
// the reverse. Only the current request writes its count or its error.
QCoro::Task<void> ChannelsHolder::testM3uLink(QString link)
{
    const qint64 request = ++m_requestCounter;
    auto alive = m_alive;
    emitState({.busy = true, .clearTest = true});
    try {
        QCoro::Task<qint64> import = m_service->importM3u(link);
        const qint64 count = co_await import;
        if (*alive && m_requestCounter == request)
            emitState({.busy = false, .testedCount = count});
    } catch (...) {
        if (*alive && m_requestCounter == request)
            emitState({.busy = false,
                       .testError = downloadFailureText(std::current_exception())
                                        .value_or(tx(QStringLiteral("Link unreachable."), QStringLiteral("Lien injoignable.")))});
    }
}

// Cancels by number, not by stopping the work: a running test finds its number outdated and drops
// its result, and a running add learns of it through its superseded test.
void ChannelsHolder::cancelFormRequests()
{
    ++m_requestCounter;
    emitState({.busy = false, .clearTest = true});
}

QFuture<void> ChannelsHolder::ensureLoaded()
{
    // Callers that come during a refresh share its future. Once it has ended, the next call starts
    // a new refresh.
    if (m_pendingRefreshAll)
        return *m_pendingRefreshAll;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> pending = promise->future();
    // Set before the coroutine starts, because that runs at once up to its first wait. If it got
    // to its end there, an assignment afterwards would leave a finished refresh marked as pending.
    m_pendingRefreshAll = pending;
    auto alive = m_alive;
    // Not waited for here; the callers wait on the future.
    [](ChannelsHolder *holder, std::shared_ptr<QPromise<void>> done, std::shared_ptr<bool> held) -> QCoro::Task<void> {
        try {
            QCoro::Task<void> refresh = holder->refreshAllPlaylists();
            co_await refresh;
        } catch (...) {
            // Never fails: the gate goes on with what is stored.
            qCDebug(lcLibrary, "the refresh of all playlists failed; what is stored stays");
        }
        // Cleared before the promise finishes, so a waiter that resumes and asks again does not
        // get the old future back.
        if (*held)
            holder->m_pendingRefreshAll.reset();
        // Finished even if the holder is gone, since callers may still be waiting on the future.
        done->finish();
    }(this, promise, alive);
    return pending;
}

// Downloads every playlist in the state, then loads the active list once, and only if an active
// playlist brought something new in its turn.
QCoro::Task<void> ChannelsHolder::refreshAllPlaylists()
{
    auto alive = m_alive;
    // A copy shared by the loops, as the playlists in the state can change while they run.
    auto queue = std::make_shared<QList<Playlist>>(*state().playlists);
    auto activeRefreshed = std::make_shared<bool>(false);
    std::vector<QCoro::Task<void>> loops;
    // Each call runs up to its first wait. With 3 workers and 7 playlists, three are normally
    // under way after this, and whichever loop gets free takes the fourth.
    for (int i = 0; i < playlistWorkerCount(); ++i)
        loops.push_back(refreshLoop(queue, activeRefreshed));
    // The loops run already, so awaiting them in order does not put them in sequence; it takes as
    // long as the slowest.
    for (QCoro::Task<void> &loop : loops)
        co_await loop;
    if (!*alive || m_closed)
        co_return;
    std::optional<ChannelListPtr> channels;
    if (*activeRefreshed) {
        QCoro::Task<std::optional<ChannelListPtr>> load = loadActiveSet();
        channels = co_await load;
        if (!*alive || m_closed)
            co_return;
    }
    // Without a new list the state's own pointer goes back in, so nothing keyed on the list is
    // computed again.
    emitState({.playlists = keptIfEqual(state().playlists, PlaylistRegistry::loadPlaylists()),
               .channels = channels.value_or(state().channels)});
}

QCoro::Task<void> ChannelsHolder::refreshLoop(std::shared_ptr<QList<Playlist>> queue,
                                              std::shared_ptr<bool> activeRefreshed)
{
    auto alive = m_alive;
    // Nothing is awaited between this check and taking the entry, so two loops cannot take the
    // same playlist.
    while (!queue->isEmpty()) {
        const Playlist playlist = queue->takeFirst();
        QCoro::Task<bool> turn = refreshWithinTurn(playlist);
        const bool got = co_await turn;
        if (!*alive)
            co_return;
        // Looked up after the download, so a playlist that was made active meanwhile counts too.
        if (got && state().activeIds.contains(playlist.id))
            *activeRefreshed = true;
    }
}

// Waits for the refresh, but no longer than refreshTurnMs. A playlist that needs more gives false
// at the limit and its loop takes the next; followRefresh keeps the download going and reloads the
// list itself if the playlist is active when it succeeds.
QCoro::Task<bool> ChannelsHolder::refreshWithinTurn(Playlist playlist)
{
    auto turn = std::make_shared<RefreshTurn>();
    // Copied first, because the playlist is moved into the service call on the next line.
    const QString id = playlist.id;
    QCoro::Task<std::optional<ChannelListPtr>> refresh = m_service->refreshPlaylist(std::move(playlist));
    // Goes on after the turn ends; whatever it stores stays stored.
    followRefresh(std::move(refresh), turn, this, m_alive, id);
    QCoro::Task<void> ended = endOfTurn(turn);
    co_await ended;
    co_return turn->gotList;
}

QCoro::Task<void> ChannelsHolder::endOfTurn(std::shared_ptr<RefreshTurn> turn)
{
    QFuture<void> settled = turn->promise.future();
    // Work that finished without waiting has settled the turn already and needs no timer. A timer
    // that fires after the work does no harm, as settle ignores the second call, and its lambda
    // keeps the turn alive until then.
    if (!turn->settled)
        QTimer::singleShot(refreshTurnMs, this, [turn] { turn->settle(false); });
    co_await settled;
}

// Refreshes one playlist and tells whether a list came. An unknown id or a failed download gives
// false; only a full disk is thrown on from the refresh, so the caller can name that reason to the
// user.
QCoro::Task<bool> ChannelsHolder::refreshPlaylist(QString playlistId)
{
    auto alive = m_alive;
    std::optional<Playlist> playlist;
    for (const Playlist &stored : *state().playlists) {
        if (stored.id == playlistId)
            playlist = stored;
    }
    if (!playlist)
        co_return false;
    if (m_pendingRefreshAll) {
        // Taken as a copy, since ensureLoaded resets the member before it finishes the promise
        // that is awaited here.
        QFuture<void> pending = *m_pendingRefreshAll;
        co_await pending;
        if (!*alive)
            co_return false;
    }
    try {
        QCoro::Task<std::optional<ChannelListPtr>> refresh = m_service->refreshPlaylist(*playlist);
        const std::optional<ChannelListPtr> result = co_await refresh;
        if (!*alive)
            co_return false;
        if (result)
            adoptEncodedLiveAddresses(playlistId);
        std::optional<ChannelListPtr> channels;
        // Only an active playlist changes the list on screen. For the others just the playlists
        // are read again below.
        if (result && state().activeIds.contains(playlistId)) {
            QCoro::Task<std::optional<ChannelListPtr>> load = loadActiveSet();
            channels = co_await load;
            if (!*alive)
                co_return false;
        }
        emitState({.playlists = keptIfEqual(state().playlists, PlaylistRegistry::loadPlaylists()),
                   .channels = channels.value_or(state().channels)});
        co_return result.has_value();
    } catch (const CatalogueDiskFullError &) {
        throw;
    } catch (...) {
        qCDebug(lcLibrary, "a playlist refresh failed");
        co_return false;
    }
}

QCoro::Task<void> ChannelsHolder::removePlaylist(QString playlistId)
{
    QElapsedTimer watch;
    watch.start();
    auto alive = m_alive;
    // Noted before the removal, after which the id may no longer be among the active ones.
    const bool wasActive = state().activeIds.contains(playlistId);
    QCoro::Task<std::optional<QString>> removal = PlaylistRegistry::removePlaylist(playlistId, *m_playlistData);
    const std::optional<QString> key = co_await removal;
    if (!*alive)
        co_return;
    // Without a key there is no catalogue left to show, so nothing is loaded.
    if (!key) {
        publish(ChannelsState::initial());
    } else {
        const bool keyChanged = key != state().activeKey;
        std::optional<ChannelListPtr> channels;
        // Removing a playlist that was not active, with the key unchanged, keeps the list without
        // a load. The second test catches a playlist switched on during the removal, the third a
        // change to another catalogue.
        if (wasActive || state().activeIds.contains(playlistId) || keyChanged) {
            QCoro::Task<std::optional<ChannelListPtr>> load = loadActiveSet();
            channels = co_await load;
            if (!*alive)
                co_return;
        }
        // The present list stays both when no load was needed and when the load was superseded.
        // The selection is given up only with a change of catalogue.
        publish(rebuildState(channels.value_or(state().channels)).copyWith({.clearSelection = keyChanged}));
    }
    // After the new state is on screen; not waited for.
    QTimer::singleShot(0, QCoreApplication::instance(), [playlistId, watch] { purgePlaylistData(playlistId, watch); });
}

// Sets the stored counts to 0, empties the list on screen and queues the active playlists for
// download.
void ChannelsHolder::downloadAgainAfterRebuild()
{
    if (m_closed)
        return;
    QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
    bool counted = false;
    for (Playlist &playlist : playlists) {
        // Stays true once a count other than 0 was seen: counts of 0, 120 and 0 give true. If all
        // were 0 already, the registry is not written.
        counted = counted || playlist.channelCount != 0;
        playlist.channelCount = 0;
    }
    if (counted && !PlaylistRegistry::savePlaylists(playlists))
        qCWarning(lcLibrary, "the playlists' counts could not be saved after the catalogue was made again");
    // A playlist still downloading from an earlier rebuild downloads again by itself.
    QStringList downloading = state().downloadingIds;
    // With a still downloading and a and b active, the ids shown as downloading become a and b,
    // but only b is queued.
    QStringList started;
    for (const QString &id : PlaylistRegistry::activePlaylistIds()) {
        if (!downloading.contains(id)) {
            downloading.append(id);
            started.append(id);
        }
    }
    // The lists on screen name generations of the file that went.
    publish(rebuildState(emptyCatalogueList<Channel>()).copyWith({.downloadingIds = downloading}));
    // As many at once as a refresh of all playlists runs, those of an earlier rebuild included;
    // the others wait, listed as downloading.
    m_downloadAgainQueue.append(started);
    // With 3 workers, 1 loop running and 5 playlists queued, this is min(2, 5) = 2 new loops. With
    // all 3 running it is 0, and the running loops take the new entries as well.
    const qsizetype more = std::min<qsizetype>(playlistWorkerCount() - m_downloadAgainLoops, m_downloadAgainQueue.size());
    for (qsizetype i = 0; i < more; ++i) {
        // Counted before the call, because the loop starts at once and lowers the count itself
        // when it ends.
        ++m_downloadAgainLoops;
        downloadAgainLoop();
    }
}

// Takes one playlist per turn. A download that outlasts its turn goes on beside the next one, so
// the loops limit how many start together, not strictly how many run.
QCoro::Task<void> ChannelsHolder::downloadAgainLoop()
{
    auto alive = m_alive;
    while (!m_downloadAgainQueue.isEmpty() && !m_closed) {
        auto turn = std::make_shared<RefreshTurn>();
        // Goes on after the turn ends and tells its end itself.
        settleWhenDone(downloadAgain(m_downloadAgainQueue.takeFirst()), turn);
        QCoro::Task<void> ended = endOfTurn(turn);
        co_await ended;
        if (!*alive)
            co_return;
    }
    // Nothing is awaited between the last look at the queue and this line, so a rebuild cannot
    // count on a loop that is already ending.
    --m_downloadAgainLoops;
}

QCoro::Task<void> ChannelsHolder::downloadAgain(QString playlistId)
{
    auto alive = m_alive;
    // Read before the download, because the notice at the end needs the name even if the playlist
    // has left the state by then.
    QString name;
    for (const Playlist &playlist : *state().playlists) {
        if (playlist.id == playlistId)
            name = playlist.name;
    }
    bool refreshed = false;
    bool diskFull = false;
    try {
        QCoro::Task<bool> refresh = refreshPlaylist(playlistId);
        refreshed = co_await refresh;
    } catch (const CatalogueDiskFullError &) {
        diskFull = true;
    } catch (...) {
        qCDebug(lcLibrary, "a playlist could not be downloaded again");
    }
    if (!*alive || m_closed)
        co_return;
    // Read again after the wait: other downloads may have ended meanwhile, and a list from before
    // would bring their ids back.
    QStringList downloading = state().downloadingIds;
    downloading.removeAll(playlistId);
    emitState({.downloadingIds = downloading});
    // Without an App instance the notice goes to the global notice center, in the current
    // localization.
    App *app = App::instance();
    NoticeCenter *center = app ? app->notices() : &notices();
    center->show(playlistRefreshResultText(app ? app->localizations() : currentLocalizations(), name, refreshed, diskFull),
                 kSnackMs, false, NoticeScope::app);
}

void ChannelsHolder::recordChannelPlayed(const Channel &channel)
{
    const QStringList recents = movedToFrontOfRecents(*state().recentUrls, channel.url());
    emitState({.recentUrls = std::make_shared<const QStringList>(recents)});
    saveRecentChannels(recents);
    const std::optional<QString> key = state().activeKey;
    recordChannelItemUse(key, channel.url());
    // Playing passes 2.0 here, while choosing a category in selectCategory leaves this argument at
    // its default.
    recordChannelCategoryUse(key, channel.category(), 2.0);
    // Comes last, so that the usage it reads contains the two uses just recorded.
    reloadLiveUsage();
}

// Works on a new set, because the one in the state is shared and const.
void ChannelsHolder::toggleFavoriteChannel(const Channel &channel)
{
    const OrderedTextSet favorites = state().favouriteUrls->toggled(channel.url());
    emitState({.favouriteUrls = std::make_shared<const OrderedTextSet>(favorites)});
    saveFavoriteChannels(favorites);
}

// Moves recents, favourites and usage from the older form of a playlist's live addresses to the
// present one. A playlist without stored credentials is left alone, and so is an address that has
// no upgraded form.
void ChannelsHolder::adoptEncodedLiveAddresses(const QString &playlistId)
{
    const std::optional<XtreamCredentials> credentials = PlaylistRegistry::credentialsOf(playlistId);
    if (!credentials)
        return;
    const LegacyLiveAddresses legacy(*credentials);
    if (!legacy.anyDiffer())
        return;
    const auto present = [&legacy](const QStringList &urls) {
        QStringList out;
        for (const QString &url : urls)
            out << legacy.upgraded(url).value_or(url);
        return out;
    };
    const QStringList &recents = *state().recentUrls;
    QStringList movedRecents = present(recents);
    // The old and the present form of one address may both be listed and are equal after the move.
    // Old A, B, present A becomes A, B: the first place is kept, which is the more recent one.
    movedRecents.removeDuplicates();
    const OrderedTextSet favourites = OrderedTextSet::fromList(present(state().favouriteUrls->toList()));
    // Without a moved address nothing is published or saved, so repeated refreshes cost no writes.
    if (movedRecents != recents) {
        emitState({.recentUrls = std::make_shared<const QStringList>(movedRecents)});
        saveRecentChannels(movedRecents);
    }
    if (!(favourites == *state().favouriteUrls)) {
        emitState({.favouriteUrls = std::make_shared<const OrderedTextSet>(favourites)});
        saveFavoriteChannels(favourites);
    }
    // The playlist's own usage, and that of the merged catalogue, which copies its addresses.
    bool usageMoved = false;
    // The call stands left of ||, so it runs for both keys. The other way round, a move under the
    // first key would skip the merged catalogue.
    for (const QString &key : {playlistId, kMixCatalogueKey})
        usageMoved = UsageStore::renameItems(CatalogueKind::live, key,
                                             [&legacy](const QString &url) { return legacy.upgraded(url); }) ||
                     usageMoved;
    if (usageMoved)
        reloadLiveUsage();
}

void ChannelsHolder::saveCategoryOrder(const QStringList &screenOrder)
{
    // Copied, because the state changes below before the key is used for storing. Without a key
    // there is no catalogue to keep an order for.
    const std::optional<QString> key = state().activeKey;
    if (!key)
        return;
    const ChannelsState &current = state();
    const CategoryBrowseFields<Channel> fields{current.channels, current.controlledCategories, current.categoryOrder,
                                               current.categoryUsage};
    // The order from the screen is compacted against the categories on the visible side of the
    // parental partition.
    const QStringList visible = fields.parentalPartition()->visible->view().categories();
    const QStringList order = compactCategoryOrder(screenOrder, visible, *current.categoryUsage, false);
    emitState({.categoryOrder = std::make_shared<const QStringList>(order)});
    storeChannelCategoryOrder(*key, order);
}

void ChannelsHolder::selectCategory(const std::optional<QString> &category)
{
    // Recorded before the usage is read below, so the new state already counts this choice. No
    // category means no use to record.
    if (category)
        recordChannelCategoryUse(state().activeKey, category);
    emitState({.categoryUsage = UsageStore::liveCategoryUsage(state().activeKey), .selectedCategory = category});
}

// Replaces this one field for the key on screen; the list and its order stay as they are.
void ChannelsHolder::refreshControlledCategories()
{
    emitState({.controlledCategories = controlledChannelCategories(state().activeKey)});
}

QString diskFullFailureText(const AppLocalizations &texts)
{
    return texts.tx(QStringLiteral("Not enough disk space to save the catalogue."),
                    QStringLiteral("Espace disque insuffisant pour enregistrer le catalogue."));
}

// diskFull matters only if refreshed is false. For a playlist named Home and a full disk, the
// English text says that Home couldn't be refreshed, then a space and the sentence about disk
// space.
QString playlistRefreshResultText(const AppLocalizations &texts, const QString &name, bool refreshed, bool diskFull)
{
    if (refreshed)
        return texts.tx(QStringLiteral("“") + name + QStringLiteral("” is up to date."),
                        QStringLiteral("« ") + name + QStringLiteral(" » est à jour."));
    return texts.tx(QStringLiteral("Couldn't refresh “") + name + QStringLiteral("”."),
                    QStringLiteral("Actualisation de « ") + name + QStringLiteral(" » impossible.")) +
           (diskFull ? QLatin1Char(' ') + diskFullFailureText(texts) : QString());
}

} // namespace telvora
