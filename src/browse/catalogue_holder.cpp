/*
 * Loads the film or series list of the active playlists and publishes it as state, one template
 * serving both kinds through their traits. load() tries the stored list and falls back to
 * download(); both publish loading, wait, and publish the result unless it has been superseded.
 * Downloads go playlist by playlist, after which a single list is opened or several are merged
 * under the mix key. Changes of playlists, rebuilds and mode changes arrive through listeners set
 * in the constructor and removed by close(). Resumed coroutines rely on the shared alive flag and
 * on the signature of the active playlists.
 */
#include "browse/catalogue_holder.h"

#include "base/errors.h"
#include "browse/browse_log.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/writer.h"
#include "library/category_order.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "sources/playlist_registry.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace telvora {

namespace {

// Builds a ready state from values read out of the stores. Starting from initial() leaves the
// fields not set here at their starting values, and the shared const pointers let copies of the
// state share the lists and sets.
template <typename T>
CatalogueState<T> readyState(const CatalogueListPtr<T> &list, QStringList order, UsageMapPtr categoryUsage,
                             UsageMapPtr itemUsage, OrderedTextSet favorites, QStringList recents,
                             ControlledSetPtr controlled)
{
    CatalogueState<T> state = CatalogueState<T>::initial();
    state.status = CatalogueStatus::ready;
    state.list = list;
    state.categoryOrder = std::make_shared<const QStringList>(std::move(order));
    state.categoryUsage = std::move(categoryUsage);
    state.itemUsage = std::move(itemUsage);
    state.favouriteIds = std::make_shared<const OrderedTextSet>(std::move(favorites));
    state.recentIds = std::make_shared<const QStringList>(std::move(recents));
    state.controlledCategories = std::move(controlled);
    return state;
}

} // namespace

// Everything but the list is asked of the stores at each call, so publishing a list again also
// picks up changed orders, favourites and recents.
CatalogueState<Film> CatalogueKindTraits<Film>::fromStores(const CatalogueListPtr<Film> &list)
{
    return readyState(list, filmCategoryOrder(), UsageStore::filmCategoryUsage(), UsageStore::filmItemUsage(),
                      favoriteFilmIds(), recentFilmIds(), controlled());
}

ControlledSetPtr CatalogueKindTraits<Film>::controlled()
{
    return controlledFilmCategories();
}

CatalogueState<Series> CatalogueKindTraits<Series>::fromStores(const CatalogueListPtr<Series> &list)
{
    return readyState(list, seriesCategoryOrder(), UsageStore::seriesCategoryUsage(), UsageStore::seriesItemUsage(),
                      favoriteSeriesIds(), recentSeriesIds(), controlled());
}

ControlledSetPtr CatalogueKindTraits<Series>::controlled()
{
    return controlledSeriesCategories();
}

// One count for the whole process, handed out by reference so that callers can change it.
// onModeChange reads it through listUsers() to decide whether a ready list may be dropped.
int &openFilmScreens()
{
    static int users = 0;
    return users;
}

int &openSeriesScreens()
{
    static int users = 0;
    return users;
}

// A playlist counts as stored when it has a catalogue stamp or, failing that, a legacy file named
// by prefix and id. The id is checked before a path is built from it; one that is no file key
// counts as not stored.
bool isCatalogueStored(CatalogueKindDb kind, const QString &keyPrefix, const QString &playlistId)
{
    if (readCatalogueStamp(kind, playlistId))
        return true;
    if (!isCatalogueFileKey(playlistId))
        return false;
    return QFileInfo::exists(legacyCatalogueFilePath(keyPrefix + playlistId));
}

// Order matters: ids a and b give "a,b", b and a give "b,a", so reordering the active playlists
// also counts as a change.
QString activeSetSignature(const QStringList &activeIds)
{
    return activeIds.join(QLatin1Char(','));
}

template <typename T>
CatalogueHolder<T>::CatalogueHolder(ChannelsHolder &channels, InfoService &info, QObject *parent)
    : StateHolder<State>(State::initial(), parent), m_channels(&channels), m_info(&info)
{
    // Captures the service and not the holder, so a copy of the job that is still waiting does not
    // depend on this object.
    downloadJob = [service = &channels.service()](const XtreamCredentials &credentials, const CatalogueTarget &target) {
        return Traits::download(*service, credentials, target);
    };
    // The starting point for onChannelsState: a first signal with the same active playlists
    // publishes nothing.
    m_signature = activeSetSignature(channels.state().activeIds);
    m_subscription = QObject::connect(&channels, &HolderBase::changed, this, [this] { onChannelsState(); });
    m_modeListener = addModeChangeListener([this] { onModeChange(); });
    m_rebuilds = QObject::connect(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt, this,
                                  [this] { downloadAgainAfterRebuild(); });
}

template <typename T>
CatalogueHolder<T>::~CatalogueHolder()
{
    // close() ends the callbacks; the flag, shared with suspended coroutines, then tells them that
    // the holder is gone and must not be touched.
    close();
    *m_alive = false;
}

template <typename T>
void CatalogueHolder<T>::close()
{
    if (m_closed)
        return;
    // Lets close() be called early and again by the destructor. It keeps new loads from starting
    // but does not stop a coroutine that is already waiting.
    m_closed = true;
    // This listener is not a Qt connection and does not end with the object: left registered, it
    // would call a destroyed holder.
    removeModeChangeListener(m_modeListener);
    QObject::disconnect(m_subscription);
    QObject::disconnect(m_rebuilds);
}

template <typename T>
int &CatalogueHolder<T>::listUsers() const
{
    if constexpr (std::is_same_v<T, Film>)
        return openFilmScreens();
    else
        return openSeriesScreens();
}

template <typename T>
void CatalogueHolder<T>::onChannelsState()
{
    if (m_closed)
        return;
    const ChannelsState &channels = m_channels->state();
    const QString next = activeSetSignature(channels.activeIds);
    if (next == m_signature)
        return;
    // Updated before publishing: a listener that answers with load() must capture the new
    // signature, or its result would count as superseded.
    m_signature = next;
    // Drops the old playlists' list at once, and keeps a ready or loading status from turning away
    // the load() that may follow.
    this->publish(State::initial());
    if (channels.activeKey)
        preloadAfterChange();
}

template <typename T>
void CatalogueHolder<T>::preloadAfterChange()
{
    if (m_channels->service().activeXtreamPlaylists().isEmpty())
        return;
    // A single stored catalogue is left until something calls load(). A mix goes on even when all
    // its parts are stored, since it may still need a merge.
    if (allCataloguesStored() && PlaylistRegistry::activeCatalogueKey() != kMixCatalogueKey)
        return;
    // Not waited for: the list arrives with its own state.
    load();
}

template <typename T>
bool CatalogueHolder<T>::allCataloguesStored() const
{
    const QList<Playlist> playlists = m_channels->service().activeXtreamPlaylists();
    // An empty set would otherwise pass the loop and be reported as fully stored.
    if (playlists.isEmpty())
        return false;
    for (const Playlist &playlist : playlists) {
        if (!isCatalogueStored(Traits::kind, Traits::keyPrefix(), playlist.id))
            return false;
    }
    return true;
}

// Returns false after publishing unsupported, and the callers stop there. Otherwise only the
// status changes, so the previous list stays in the state while the new one is fetched.
template <typename T>
bool CatalogueHolder<T>::startLoading()
{
    if (m_channels->service().activeXtreamPlaylists().isEmpty()) {
        this->publish(State::unsupported());
        return false;
    }
    this->publish(this->state().copyWith({.status = CatalogueStatus::loading}));
    return true;
}

template <typename T>
void CatalogueHolder<T>::publishFailed()
{
    this->publish(this->state().copyWith({.status = CatalogueStatus::failed}));
}

template <typename T>
QCoro::Task<void> CatalogueHolder<T>::load()
{
    if (m_closed)
        co_return;
    // A ready list or a load under way is left alone; a failed state passes, so calling load()
    // again retries.
    const CatalogueStatus status = this->state().status;
    if (status == CatalogueStatus::ready || status == CatalogueStatus::loading)
        co_return;
    if (!startLoading())
        co_return;
    // Copied before the first wait: afterwards the holder may be gone or serve other playlists,
    // and these locals are what superseded() compares with.
    const QString signature = m_signature;
    auto alive = m_alive;
    CatalogueListPtr<T> list;
    try {
        QCoro::Task<CatalogueListPtr<T>> reading = readStoredList();
        list = co_await reading;
    } catch (...) {
        // Left loading, the screens would wait for good with no Retry: the old list stays.
        qCWarning(lcBrowse, "the stored %s list could not be read", qPrintable(kindTable(Traits::kind)));
        if (!superseded(this, alive, signature))
            publishFailed();
        co_return;
    }
    if (superseded(this, alive, signature))
        co_return;
    if (!list->isEmpty()) {
        this->publish(stateFromStores(list));
        co_return;
    }
    // An empty list means nothing usable is stored, or a mix lacks a part. With playlist A stored
    // and B not, only B is fetched before the merge.
    QCoro::Task<void> downloading = download(true);
    co_await downloading;
}

// Unlike load(), does not turn away a ready state, so it can renew a list. With onlyMissing false,
// stored playlists are fetched again too.
template <typename T>
QCoro::Task<void> CatalogueHolder<T>::download(bool onlyMissing)
{
    if (m_closed)
        co_return;
    if (!startLoading())
        co_return;
    const QString signature = m_signature;
    auto alive = m_alive;
    QElapsedTimer watch;
    watch.start();
    CatalogueListPtr<T> list;
    try {
        QCoro::Task<CatalogueListPtr<T>> downloading = downloadCatalogues(onlyMissing);
        list = co_await downloading;
    } catch (...) {
        // The state holds no message; the failure's text may come from a panel.
        qCDebug(lcBrowse, "the %s download failed", qPrintable(kindTable(Traits::kind)));
        if (!superseded(this, alive, signature))
            publishFailed();
        co_return;
    }
    if (superseded(this, alive, signature))
        co_return;
    traceEvent(Traits::traceName(),
               QString::number(list->length()) + QStringLiteral(" in ") + QString::number(watch.elapsed()) +
                   QStringLiteral(" ms"));
    this->publish(stateFromStores(list));
}

template <typename T>
QCoro::Task<CatalogueListPtr<T>> CatalogueHolder<T>::downloadCatalogues(bool onlyMissing)
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    const QList<Playlist> playlists = m_channels->service().activeXtreamPlaylists();
    // Thrown so that download() turns it into the failed state.
    if (!key || playlists.isEmpty())
        throw StateError(QStringLiteral("No Xtream playlist."));
    const QString signature = m_signature;
    auto alive = m_alive;
    auto lastError = std::make_shared<std::exception_ptr>();
    // The callable may be run again, so it keeps its own copies of the inputs and downloadEach
    // clears lastError at its start. That coroutine takes its arguments by value and so does not
    // depend on this lambda's captures.
    QCoro::Task<bool> downloading = downloadIntoLastingCatalogue<bool>([this, alive, playlists, onlyMissing, lastError] {
        return downloadEach(alive, playlists, onlyMissing, lastError);
    });
    co_await downloading;
    if (!*alive)
        co_return emptyCatalogueList<T>();
    // What is stored decides, not what succeeded in this run. If one of three playlists fails and
    // has no earlier copy, the other two still make a list; if it has one, that copy is used. An
    // error is raised only when nothing is stored, and then the last download failure comes first.
    QStringList stored;
    for (const Playlist &playlist : playlists) {
        if (isCatalogueStored(Traits::kind, Traits::keyPrefix(), playlist.id))
            stored.append(playlist.id);
    }
    if (stored.isEmpty()) {
        if (*lastError)
            std::rethrow_exception(*lastError);
        throw StateError(QStringLiteral("Nothing downloaded."));
    }
    // Superseded while it downloaded: the caller drops the list, and a merge of these playlists
    // now could land after the one of the playlists that are active.
    if (superseded(this, alive, signature))
        co_return emptyCatalogueList<T>();
    // The key was read before the download; the check above is what lets it still be used here.
    if (*key == kMixCatalogueKey) {
        QCoro::Task<CatalogueListPtr<T>> merging = mixList(stored);
        co_return co_await merging;
    }
    co_return reopenList(*key);
}

// Fetches the playlists in turn. A failure is kept in lastError and the loop goes on, so the
// others still arrive; a playlist without credentials is skipped without an error. False means
// that the holder is gone.
template <typename T>
QCoro::Task<bool> CatalogueHolder<T>::downloadEach(std::shared_ptr<bool> alive, QList<Playlist> playlists,
                                                   bool onlyMissing, std::shared_ptr<std::exception_ptr> lastError)
{
    *lastError = nullptr;
    for (const Playlist &playlist : playlists) {
        // Gone while the previous playlist downloaded (or before a run made again): its job and
        // flags went with it, and the caller drops the list.
        if (!*alive)
            co_return false;
        if (onlyMissing && isCatalogueStored(Traits::kind, Traits::keyPrefix(), playlist.id))
            continue;
        const std::optional<XtreamCredentials> credentials = PlaylistRegistry::credentialsOf(playlist.id);
        if (!credentials)
            continue;
        const CatalogueTarget target(Traits::kind, playlist.id);
        try {
            // The job may wait in the serial chain behind others, so the closure owns copies of
            // the function, the login and the target.
            CatalogueDownloadJob start = [job = downloadJob, login = *credentials, target] {
                return job(login, target);
            };
            QCoro::Task<qint64> running = runCatalogueDownloadSerially(std::move(start), flags);
            co_await running;
        } catch (...) {
            *lastError = std::current_exception();
        }
    }
    co_return true;
}

// An empty list, not an error, stands for nothing to show: no active key, or a mix with a part not
// yet stored. load() answers it with a download.
template <typename T>
QCoro::Task<CatalogueListPtr<T>> CatalogueHolder<T>::readStoredList()
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    if (!key)
        co_return emptyCatalogueList<T>();
    if (*key != kMixCatalogueKey) {
        QCoro::Task<CatalogueListPtr<T>> opening = listForKey(*key);
        co_return co_await opening;
    }
    const QList<Playlist> playlists = m_channels->service().activeXtreamPlaylists();
    // A merge of only some playlists would look complete and keep load() from fetching the rest.
    if (playlists.isEmpty() || !allCataloguesStored())
        co_return emptyCatalogueList<T>();
    QStringList ids;
    for (const Playlist &playlist : playlists)
        ids.append(playlist.id);
    QCoro::Task<CatalogueListPtr<T>> merging = mixList(ids);
    co_return co_await merging;
}

template <typename T>
QCoro::Task<CatalogueListPtr<T>> CatalogueHolder<T>::listForKey(QString key)
{
    CatalogueListCache<T> &cache = Traits::listCache();
    // As const: the coroutine's return moves from a non-const lvalue, which would empty the entry.
    // A list a later commit made stale is opened again.
    if (auto found = cache.find(key); found != cache.end() && isCurrentCatalogueList(*found->second, key))
        co_return std::as_const(found->second);
    // Imported before opening, so that a playlist kept only in the legacy file is found. After
    // this wait only the key and static data are used, not the holder.
    QFuture<void> imported = importLegacyCatalogueOnce(Traits::kind, Traits::keyPrefix(), key);
    co_await imported;
    const CatalogueListPtr<T> list = openCatalogueList(tableSpecOf<T>(), key);
    replaceWithSingleEntry(Traits::listCache(), key, list);
    co_return list;
}

// Skips the cache lookup and the legacy import of listForKey: it runs right after a download, when
// the newly stored catalogue is wanted.
template <typename T>
CatalogueListPtr<T> CatalogueHolder<T>::reopenList(const QString &key)
{
    const CatalogueListPtr<T> list = openCatalogueList(tableSpecOf<T>(), key);
    replaceWithSingleEntry(Traits::listCache(), key, list);
    return list;
}

template <typename T>
QCoro::Task<CatalogueListPtr<T>> CatalogueHolder<T>::mixList(QStringList ids)
{
    const QString signature = m_signature;
    auto alive = m_alive;
    // Each playlist's list first, so that its legacy cache is imported before the merge. A holder
    // gone meanwhile is not called again.
    for (const QString &id : ids) {
        if (!*alive)
            co_return emptyCatalogueList<T>();
        QCoro::Task<CatalogueListPtr<T>> opening = listForKey(id);
        co_await opening;
    }
    if (!*alive)
        co_return emptyCatalogueList<T>();
    // Reuses the stored merge if it is current for these ids; an empty or outdated one falls
    // through to a new merge.
    if (isMixCatalogueCurrent(Traits::kind, ids)) {
        QCoro::Task<CatalogueListPtr<T>> opening = listForKey(kMixCatalogueKey);
        CatalogueListPtr<T> list = co_await opening;
        // Checked again once open: a merge for other playlists may have landed meanwhile.
        if (!list->isEmpty() && isMixCatalogueCurrent(Traits::kind, ids) &&
            isCurrentCatalogueList(*list, kMixCatalogueKey))
            co_return list;
    }
    // The callback lets the merge ask whether its playlists are still the active ones. Past this
    // wait no member of the holder is read.
    QCoro::Task<CatalogueListPtr<T>> merging =
        openMergedList<T>(ids, [this, alive, signature] { return superseded(this, alive, signature); });
    const CatalogueListPtr<T> list = co_await merging;
    replaceWithSingleEntry(Traits::listCache(), kMixCatalogueKey, list);
    co_return list;
}

// Replaces a ready list that a later commit made stale. The state does not pass through loading,
// so the old list stays in place until the new one is published.
template <typename T>
void CatalogueHolder<T>::reopenStaleList()
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    if (m_closed || m_reopening || !key || this->state().status != CatalogueStatus::ready)
        return;
    // If the check itself fails, the current list is kept.
    try {
        if (isCurrentCatalogueList(*this->state().list, *key))
            return;
    } catch (...) {
        qCDebug(lcBrowse, "the %s list's generation could not be checked", qPrintable(kindTable(Traits::kind)));
        return;
    }
    // Stays set until the coroutine resumes, so repeated requests start one reopening and not
    // several.
    m_reopening = true;
    // The lambda captures nothing, because its closure is gone after this statement while the
    // coroutine may still run. Holder, flag and signature are parameters, which live in the
    // coroutine's frame.
    [](CatalogueHolder *holder, std::shared_ptr<bool> alive, QString signature) -> QCoro::Task<void> {
        CatalogueListPtr<T> list;
        try {
            QCoro::Task<CatalogueListPtr<T>> reading = holder->readStoredList();
            list = co_await reading;
        } catch (...) {
            qCDebug(lcBrowse, "a stale %s list could not be reopened", qPrintable(kindTable(Traits::kind)));
        }
        if (!*alive)
            co_return;
        // Cleared after a failed read too, so that a later request can try again; the alive flag
        // has to be tested first.
        holder->m_reopening = false;
        // A load or a change of the active playlists since then brings its own list.
        if (list && !superseded(holder, alive, signature) && holder->state().status == CatalogueStatus::ready)
            holder->publish(holder->stateFromStores(list));
    }(this, m_alive, m_signature);
}

template <typename T>
void CatalogueHolder<T>::downloadAgainAfterRebuild()
{
    // A load already under way is left to finish.
    if (m_closed || this->state().status == CatalogueStatus::loading)
        return;
    // With the status back at initial, load() is not turned away; preloadAfterChange then starts
    // it if a playlist is no longer stored or the mix is active.
    this->publish(State::initial());
    if (PlaylistRegistry::activeCatalogueKey())
        preloadAfterChange();
}

template <typename T>
void CatalogueHolder<T>::onModeChange()
{
    if (m_closed)
        return;
    // A list in use by a screen stays. Otherwise the state goes back to initial, and the next
    // load() builds it anew from the stores.
    if (listUsers() < 1 && this->state().status == CatalogueStatus::ready)
        this->publish(State::initial());
}

template <typename T>
CatalogueListModel *CatalogueHolder<T>::itemsModel() const
{
    // The getter is const, but the callback given to the model may publish a new state, which
    // needs a mutable holder.
    auto *holder = const_cast<CatalogueHolder *>(this);
    return modelOfList(m_itemsModel, this->state().list, holder, [holder] { holder->reopenStaleList(); });
}

template <typename T>
void CatalogueHolder<T>::refreshControlledCategories()
{
    if (m_closed)
        return;
    // Only the controlled set is read again; the list stays as it is, so a change of parental
    // control needs no reload.
    this->publish(this->state().copyWith({.controlledCategories = Traits::controlled()}));
}

// The template's members are defined in this source file, so both kinds are instantiated here for
// other sources to link against.
template class CatalogueHolder<Film>;
template class CatalogueHolder<Series>;

} // namespace telvora
