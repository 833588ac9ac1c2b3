#pragma once
// The body of the films and the series holders: they find, download and open the film or
// series catalogue of the active catalogue key for the active Xtream playlists, and publish it
// with the user's order, usage, favourites, recents and controlled categories. What differs
// between the kinds is in CatalogueKindTraits. UI thread only; downloads run in workers.
//
// Results are checked against the signature of the active playlists (their ids joined with
// ","), taken before each wait and compared after it: a result for an earlier set of
// playlists, or one that arrives after close, is dropped.

#include "base/state_holder.h"
#include "browse/catalogue_download_chain.h"
#include "browse/catalogue_state.h"
#include "catalogue/catalogue_list_model.h"
#include "catalogue/writer.h"
#include "library/channels_holder.h"
#include "library/parental_holder.h"
#include "sources/playlist.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace telvora {

class FilmInfoService;
class SeriesInfoService;

// Everything that tells the film holder from the series holder.
template <typename T>
struct CatalogueKindTraits;

template <>
struct CatalogueKindTraits<Film> {
    using InfoService = FilmInfoService;
    static constexpr CatalogueKindDb kind = CatalogueKindDb::movies;
    // Of the legacy cache files and of isCatalogueStored.
    static QString keyPrefix() { return QStringLiteral("movies_"); }
    static QString traceName() { return QStringLiteral("movies.download"); }
    static CatalogueListCache<Film> &listCache() { return catalogueListCaches().films; }
    static QFuture<qint64> download(PlaylistService &service, const XtreamCredentials &credentials,
                                    const CatalogueTarget &target)
    {
        return service.downloadFilms(credentials, target);
    }
    // The stored values of the ready state, under the active catalogue key.
    static CatalogueState<Film> fromStores(const CatalogueListPtr<Film> &list);
    static ControlledSetPtr controlled();
};

template <>
struct CatalogueKindTraits<Series> {
    using InfoService = SeriesInfoService;
    static constexpr CatalogueKindDb kind = CatalogueKindDb::series;
    static QString keyPrefix() { return QStringLiteral("series_"); }
    static QString traceName() { return QStringLiteral("series.download"); }
    static CatalogueListCache<Series> &listCache() { return catalogueListCaches().series; }
    static QFuture<qint64> download(PlaylistService &service, const XtreamCredentials &credentials,
                                    const CatalogueTarget &target)
    {
        return service.downloadSeries(credentials, target);
    }
    static CatalogueState<Series> fromStores(const CatalogueListPtr<Series> &list);
    static ControlledSetPtr controlled();
};

// The open screens that show the film list and the series list (films or series screen, search
// screen, controlled content screen); process-wide.
int &openFilmScreens();
int &openSeriesScreens();

// A catalogue row of the playlist and kind exists (even of 0 items), or a legacy cache file
// named prefix + id, which the next opening of the list imports.
bool isCatalogueStored(CatalogueKindDb kind, const QString &keyPrefix, const QString &playlistId);

// The active ids joined with ",".
QString activeSetSignature(const QStringList &activeIds);

template <typename T>
class CatalogueHolder : public StateHolder<CatalogueState<T>>, public ControlledCategoriesUser {
public:
    using Traits = CatalogueKindTraits<T>;
    using State = CatalogueState<T>;
    using InfoService = typename Traits::InfoService;
    // Starts the download of one playlist's catalogue into the target.
    using DownloadJob = std::function<QFuture<qint64>(const XtreamCredentials &, const CatalogueTarget &)>;

    // The channels holder and the service must outlive the holder. Nothing is loaded here.
    CatalogueHolder(ChannelsHolder &channels, InfoService &info, QObject *parent = nullptr);
    ~CatalogueHolder() override;

    InfoService &infoService() const { return *m_info; }

    // To ready from the store, downloading only what is missing; nothing while loading or ready.
    QCoro::Task<void> load();
    // Downloads the active Xtream playlists' catalogues (only the missing ones with onlyMissing)
    // and opens the result; never fails.
    QCoro::Task<void> download(bool onlyMissing = false);
    // Stops listening; a load or download still running emits nothing afterwards.
    void close();
    bool isClosed() const { return m_closed; }

    State stateFromStores(const CatalogueListPtr<T> &list) const { return Traits::fromStores(list); }
    bool allCataloguesStored() const;

    // Steps of load and download, exposed for tests.
    QCoro::Task<CatalogueListPtr<T>> readStoredList();
    QCoro::Task<CatalogueListPtr<T>> downloadCatalogues(bool onlyMissing);
    QCoro::Task<CatalogueListPtr<T>> listForKey(QString key);
    CatalogueListPtr<T> reopenList(const QString &key);
    QCoro::Task<CatalogueListPtr<T>> mixList(QStringList ids);

    void onChannelsState();
    // A screen could not read a row of the ready list: when it is no longer on the active key's
    // current generation, it is opened again from the store (not waited for).
    void reopenStaleList();
    // The catalogue file was made again, empty (run when it is, and by the root for a rebuild at
    // the open): unless a download is under way (which downloads again by itself what the old
    // file took), the holder starts over and, as after a change of the active playlists,
    // downloads the missing catalogues at once.
    void downloadAgainAfterRebuild();
    // The player's memory-saving mode: a ready list no open screen shows is let go.
    void onModeChange();
    const QString &signature() const { return m_signature; }

    // ControlledCategoriesUser
    void refreshControlledCategories() override;

    // The user's library, under the active catalogue key (emitted at once, then stored; without
    // a key nothing is stored).
    // Both usage maps read again, so that the orders reflect what was played since the load.
    void refreshUsage();
    // A film opened or started (item +1, category +2.0), a series' details opened (item +1,
    // category +1); the id moves to the front of the recents. Nothing is waited for.
    void recordOpened(const T &item);
    // Adds or removes the id among the favourites; true when it is now a favourite.
    bool toggleFavorite(const T &item);
    // Stores the pinned prefix of the screen order (compacted against the visible categories,
    // with years).
    void saveCategoryOrder(const QStringList &screenOrder);

    // The state's fields for the screens (the films and series holders declare them).
    QString statusForQml() const { return catalogueStatusName(this->state().status); }
    // A new model whenever the list changes; its rows are read on demand.
    CatalogueListModel *itemsModel() const;
    QStringList categoryOrderForQml() const { return *this->state().categoryOrder; }
    QStringList favouriteIdsForQml() const { return this->state().favouriteIds->toList(); }
    QStringList recentIdsForQml() const { return *this->state().recentIds; }
    QStringList controlledCategoriesForQml() const { return this->state().controlledCategories->toList(); }
    // An open screen that shows the list: one more, one fewer.
    void addListUser() { ++listUsers(); }
    void removeListUser() { --listUsers(); }

    // Tests replace the download job (by default the playlist service's job of the kind).
    DownloadJob downloadJob;
    // The device flags the download chain reads; tests set them.
    DeviceFlags flags = deviceFlags();

protected:
    int &listUsers() const;

private:
    void preloadAfterChange();
    // One download of each playlist's catalogue (only the missing ones with onlyMissing); the
    // last failure is kept.
    QCoro::Task<bool> downloadEach(std::shared_ptr<bool> alive, QList<Playlist> playlists, bool onlyMissing,
                                   std::shared_ptr<std::exception_ptr> lastError);
    // Unsupported (and false) without an active Xtream playlist, else loading with the old list.
    bool startLoading();
    // The old list and values stay; the state holds no message.
    void publishFailed();
    // Static: a coroutine resumed after its holder went asks it before touching the holder.
    static bool superseded(const CatalogueHolder *holder, const std::shared_ptr<bool> &alive, const QString &signature)
    {
        return !*alive || holder->m_closed || signature != holder->m_signature;
    }

    ChannelsHolder *m_channels;
    InfoService *m_info;
    QString m_signature;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_rebuilds;
    mutable QPointer<CatalogueListModel> m_itemsModel;
    ModeChangeListenerId m_modeListener = 0;
    bool m_closed = false;
    bool m_reopening = false;
    // Coroutines still running when the holder goes check this before touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// For the model of a list a screen derives from the holder's list: a row it cannot read has
// the holder reopen a stale list.
template <typename T>
std::function<void()> reopenStaleListOf(CatalogueHolder<T> *holder)
{
    return [held = QPointer<CatalogueHolder<T>>(holder)] {
        if (held)
            held->reopenStaleList();
    };
}

extern template class CatalogueHolder<Film>;
extern template class CatalogueHolder<Series>;

} // namespace telvora
