#pragma once
// The state holder of the playlists and of the live channels of the active catalogue key; it
// runs every playlist operation the user starts, and is the PlaylistActions of the home screens.
// UI thread only; the service does the heavy work in workers.

#include "catalogue/catalogue_list_model.h"
#include "library/channels_state.h"
#include "library/parental_holder.h"
#include "library/playlist_actions.h"
#include "base/state_holder.h"
#include "shell/ui/rows_model.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "sources/programme_guide.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace telvora {

class AppLocalizations;
struct RefreshTurn;

// A stored playlist for the screens.
struct PlaylistFields {
    Q_GADGET
    // A delegate's property cannot be named "id".
    Q_PROPERTY(QString playlistId MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    // "m3u" or "xtream".
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString link MEMBER link)
    Q_PROPERTY(qint64 channelCount MEMBER channelCount)
    Q_PROPERTY(bool hasExpiry MEMBER hasExpiry)
    Q_PROPERTY(bool neverExpires MEMBER neverExpires)
    // Undefined without an expiry time.
    Q_PROPERTY(QVariant expiresAt MEMBER expiresAt)

public:
    QString id;
    QString name;
    QString type;
    QString link;
    qint64 channelCount = 0;
    bool hasExpiry = false;
    bool neverExpires = false;
    QVariant expiresAt;
};
PlaylistFields playlistFields(const Playlist &playlist);

// How long the refresh of all playlists waits for one playlist; the refresh itself goes on.
inline constexpr int kPlaylistRefreshTurnMs = 30'000;

class ChannelsHolder : public StateHolder<ChannelsState, PlaylistActions>, public ChannelsControlledCategoriesUser {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    // The state's fields for the screens; absent optional texts read as empty texts.
    // Usage maps: key to {score, lastUsed (ms since the epoch)}.
    Q_PROPERTY(telvora::RowsModel *playlists READ playlistsModel CONSTANT)
    Q_PROPERTY(QString activeKey READ activeKeyForQml NOTIFY changed)
    Q_PROPERTY(QStringList activeIds READ activeIdsForQml NOTIFY changed)
    Q_PROPERTY(bool loading READ loadingForQml NOTIFY changed)
    Q_PROPERTY(QStringList categoryOrder READ categoryOrderForQml NOTIFY changed)
    Q_PROPERTY(QVariantMap categoryUsage READ categoryUsageForQml NOTIFY changed)
    Q_PROPERTY(QVariantMap itemUsage READ itemUsageForQml NOTIFY changed)
    // A new model whenever the list changes; its rows are read on demand.
    Q_PROPERTY(telvora::CatalogueListModel *channels READ channelsModel NOTIFY changed)
    Q_PROPERTY(QStringList controlledCategories READ controlledCategoriesForQml NOTIFY changed)
    Q_PROPERTY(QString selectedCategory READ selectedCategoryForQml NOTIFY changed)
    Q_PROPERTY(QStringList favouriteUrls READ favouriteUrlsForQml NOTIFY changed)
    Q_PROPERTY(QStringList recentUrls READ recentUrlsForQml NOTIFY changed)
    Q_PROPERTY(bool gridView READ gridViewForQml NOTIFY changed)
    // busy and formError are PlaylistActions's properties.
    // Undefined until a link test gave a count.
    Q_PROPERTY(QVariant testedCount READ testedCountForQml NOTIFY changed)
    Q_PROPERTY(QString testError READ testErrorForQml NOTIFY changed)
    // What the programme views of the channel tiles, rows and panels ask.
    Q_PROPERTY(telvora::ProgrammeGuide *programmeGuide READ programmeGuide CONSTANT)

public:
    // The service and the owner of the data kept per playlist (told when a playlist is removed)
    // must outlive the holder.
    ChannelsHolder(PlaylistService &service, PlaylistDataOwner &playlistData, QObject *parent = nullptr);
    ~ChannelsHolder() override;

    PlaylistService &service() const { return *m_service; }
    ProgrammeGuide *programmeGuide() const { return m_programmeGuide; }
    // Later reloads and refreshes of all playlists end without publishing.
    void close();
    bool isClosed() const { return m_closed; }

    // The current state with the registry's playlists and key and, under that key, the stored
    // order, usage and controlled set; the given channels; no form error. Not published.
    ChannelsState rebuildState(const ChannelListPtr &channels) const;
    void finishPlaylistAdd(const ChannelListPtr &channels);
    void loadStoredChannels();
    // The live usage maps read again under the state's key (what other screens recorded).
    Q_INVOKABLE void reloadLiveUsage();

    QCoro::Task<void> reloadChannels(bool clearSelection = false);
    // A screen could not read a row of the channel list: when the list is no longer on the
    // active key's current generation, the channels are reloaded (not waited for).
    void reopenStaleList();
    // PlaylistActions: the state's fields; absent playlists read as none.
    QList<Playlist> playlists() const override;
    QStringList activeIds() const override { return state().activeIds; }
    bool loading() const override { return state().loading; }
    bool busy() const override { return state().busy; }
    std::optional<QString> formError() const override { return state().formError; }
    std::optional<qint64> testedCount() const override { return state().testedCount; }
    std::optional<QString> testError() const override { return state().testError; }
    bool isNameTaken(const QString &name) const override { return PlaylistRegistry::isNameTaken(name); }
    QStringList downloadingIds() const override { return state().downloadingIds; }

    // False (and no change) when the id is the only active one.
    QCoro::Task<bool> toggleActivePlaylist(QString playlistId) override;
    QCoro::Task<void> applyActiveIds(QStringList ids);

    // Errors end as the state's formError or testError, never as exceptions.
    QCoro::Task<void> addM3uPlaylist(QString link, QString name) override;
    QCoro::Task<void> addXtreamPlaylist(XtreamCredentials credentials, QString name) override;
    QCoro::Task<void> testM3uLink(QString link) override;
    void cancelFormRequests() override;
    qint64 requestCounter() const { return m_requestCounter; }

    // The running refresh of all playlists, or a new one; never fails.
    QFuture<void> ensureLoaded();
    QCoro::Task<void> refreshAllPlaylists();
    // True when the playlist was refreshed, false when it failed; a full disk, which the user
    // must act on, is thrown (CatalogueDiskFullError).
    QCoro::Task<bool> refreshPlaylist(QString playlistId) override;
    QCoro::Task<void> removePlaylist(QString playlistId) override;
    // The catalogue file was made again, empty (run when it is, and by the root for a rebuild at
    // the open): every playlist's count is 0 until its channels are back, and every active
    // playlist is refreshed at once, shown as being downloaded until its refresh ends, which
    // each tells in a notice as a card's refresh does.
    void downloadAgainAfterRebuild();

    // Opening a channel to play: recents first (emitted, then stored), then its use and its
    // category's use (weight 2), in that order; the usage maps are read again at the end.
    void recordChannelPlayed(const Channel &channel);
    // Toggles the URL among the favourites, emits, stores.
    void toggleFavoriteChannel(const Channel &channel);
    // Run once a refresh has written an Xtream playlist's live channels: favourites, recents
    // and usage kept under its live addresses of the form without encoded segments (a login
    // with "/", "?", "#", "%" or spaces) move to the addresses the catalogue now holds.
    void adoptEncodedLiveAddresses(const QString &playlistId);
    // Stores the screen order's pinned prefix under the current playlist key; nothing without one.
    Q_INVOKABLE void saveCategoryOrder(const QStringList &screenOrder);

    // The live category chip: a chosen category records one use of it; none is "All".
    void selectCategory(const std::optional<QString> &category);
    Q_INVOKABLE void setGridLayout(bool grid) { emitState({.gridView = grid}); }

    // The user's actions from the screens. Each task never fails; `.then` receives the
    // result where the operation has one (toggle: false when refused; refresh: true when
    // refreshed).
    Q_INVOKABLE QCoro::QmlTask addM3u(const QString &link, const QString &name);
    Q_INVOKABLE QCoro::QmlTask addXtream(const QString &server, const QString &username, const QString &password,
                                         const QString &name);
    Q_INVOKABLE QCoro::QmlTask testLink(const QString &link);
    // Run when the import screen closes.
    Q_INVOKABLE void cancelPlaylistForm() { cancelFormRequests(); }
    Q_INVOKABLE QCoro::QmlTask togglePlaylist(const QString &playlistId);
    Q_INVOKABLE QCoro::QmlTask refresh(const QString &playlistId);
    // Joins the running refresh of all playlists, or starts one.
    Q_INVOKABLE QCoro::QmlTask refreshAll();
    Q_INVOKABLE QCoro::QmlTask remove(const QString &playlistId);
    // An empty name is "All".
    Q_INVOKABLE void chooseCategory(const QString &category);
    // The channel at that row of `channels`; nothing for a row that cannot be read.
    Q_INVOKABLE void recordChannelPlayedAt(int row);
    Q_INVOKABLE void toggleFavoriteChannelAt(int row);

    // Filled at its first read, then following the playlists.
    RowsModel *playlistsModel();
    QString activeKeyForQml() const { return state().activeKey.value_or(QString()); }
    QStringList activeIdsForQml() const { return state().activeIds; }
    bool loadingForQml() const { return state().loading; }
    QStringList categoryOrderForQml() const { return *state().categoryOrder; }
    QVariantMap categoryUsageForQml() const;
    QVariantMap itemUsageForQml() const;
    CatalogueListModel *channelsModel() const;
    QStringList controlledCategoriesForQml() const { return state().controlledCategories->toList(); }
    QString selectedCategoryForQml() const { return state().selectedCategory.value_or(QString()); }
    QStringList favouriteUrlsForQml() const { return state().favouriteUrls->toList(); }
    QStringList recentUrlsForQml() const { return *state().recentUrls; }
    bool gridViewForQml() const { return state().gridView; }
    QVariant testedCountForQml() const;
    QString testErrorForQml() const { return state().testError.value_or(QString()); }

    // ChannelsControlledCategoriesUser
    void refreshControlledCategories() override;
    std::optional<QString> currentPlaylistKey() const override { return state().activeKey; }

    // Tests shorten it.
    int refreshTurnMs = kPlaylistRefreshTurnMs;

private:
    // Every change goes through here: after changed(), playlistsChanged() when the playlists or
    // the active ids differ from the last ones it told.
    bool publish(ChannelsState next);
    void emitState(const ChannelsChange &change) { publish(state().copyWith(change)); }
    void followPlaylists();
    using AddStart = std::function<QCoro::Task<ChannelListPtr>(SupersededTest)>;
    using AddFailureText = QString (*)(std::exception_ptr);
    // One add of the import form: a new request, `started` emitted, the channels published at
    // the end, or the error's form text while the request is still the current one.
    QCoro::Task<void> runPlaylistAdd(ChannelsChange started, AddStart start, AddFailureText failureText);
    QCoro::Task<void> refreshLoop(std::shared_ptr<QList<Playlist>> queue, std::shared_ptr<bool> activeRefreshed);
    // Waits for one refresh for at most refreshTurnMs; true when it gave a list.
    QCoro::Task<bool> refreshWithinTurn(Playlist playlist);
    // Ends when the turn is settled, by its work or by refreshTurnMs passing.
    QCoro::Task<void> endOfTurn(std::shared_ptr<RefreshTurn> turn);
    // Takes the waiting playlists one after the other, each downloaded again within a turn.
    QCoro::Task<void> downloadAgainLoop();
    void purgeLater(const QString &playlistId, qint64 startedMs);
    QCoro::Task<void> downloadAgain(QString playlistId);

    ChannelPtr channelAtRow(int row) const;
    // The active playlists' channels; none when the active playlists changed while they loaded
    // (that change loads its own), so that an older load never shows the wrong playlists.
    QCoro::Task<std::optional<ChannelListPtr>> loadActiveSet();

    PlaylistService *m_service;
    ProgrammeGuide *m_programmeGuide;
    PlaylistDataOwner *m_playlistData;
    // The model of the current channel list; a replaced one goes once the event loop runs.
    mutable QPointer<CatalogueListModel> m_channelsModel;
    RowsOf<PlaylistFields> m_playlistsModel{"playlistId", this};
    // The playlists the model shows, once it was read.
    PlaylistListPtr m_modelPlaylists;
    bool m_playlistsRead = false;
    // What playlistsChanged() last told.
    QList<Playlist> m_toldPlaylists;
    QStringList m_toldActiveIds;
    qint64 m_requestCounter = 0;
    std::optional<QFuture<void>> m_pendingRefreshAll;
    bool m_closed = false;
    bool m_reopening = false;
    // Active playlists waiting to be downloaded again after the file was made again, and the
    // loops that take them.
    QStringList m_downloadAgainQueue;
    int m_downloadAgainLoops = 0;
    // Coroutines still running when the holder goes check this before touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "Not enough disk space to save the catalogue." in the language of the texts: shown after the
// failure text of an import that the disk could not hold.
QString diskFullFailureText(const AppLocalizations &texts);
// The notice that ends a playlist's refresh: up to date, or not refreshed (and why, for a full
// disk).
QString playlistRefreshResultText(const AppLocalizations &texts, const QString &name, bool refreshed, bool diskFull);

// For the model of a list a screen derives from the holder's channels: a row it cannot read
// has the holder reopen a stale list.
inline std::function<void()> reopenStaleChannelsOf(ChannelsHolder *holder)
{
    return [held = QPointer<ChannelsHolder>(holder)] {
        if (held)
            held->reopenStaleList();
    };
}

} // namespace telvora
