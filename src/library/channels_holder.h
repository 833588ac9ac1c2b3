#pragma once
// The state holder of the playlists and of the live channels of the active catalogue key; it
// runs every playlist operation the user starts. UI thread only; the service does the heavy
// work in workers.

#include "library/channels_state.h"
#include "library/parental_holder.h"
#include "shell/state_holder.h"
#include "sources/playlist_service.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace telvora {

// How long the refresh of all playlists waits for one playlist; the refresh itself goes on.
inline constexpr int kPlaylistRefreshTurnMs = 30'000;

class ChannelsHolder : public StateHolder<ChannelsState>, public ChannelsControlledCategoriesUser {
    Q_OBJECT

public:
    // The service must outlive the holder.
    explicit ChannelsHolder(PlaylistService &service, QObject *parent = nullptr);
    ~ChannelsHolder() override;

    PlaylistService &service() const { return *m_service; }
    // Later reloads and refreshes of all playlists end without publishing.
    void close();
    bool isClosed() const { return m_closed; }

    // The current state with the registry's playlists and key and, under that key, the stored
    // order, usage and controlled set; the given channels; no form error. Not published.
    ChannelsState rebuildState(const ChannelListPtr &channels) const;
    void finishPlaylistAdd(const ChannelListPtr &channels);
    void loadStoredChannels();

    QCoro::Task<void> reloadChannels(bool clearSelection = false);
    // False (and no change) when the id is the only active one.
    QCoro::Task<bool> toggleActivePlaylist(QString playlistId);
    QCoro::Task<void> applyActiveIds(QStringList ids);

    // Errors end as the state's formError or testError, never as exceptions.
    QCoro::Task<void> addM3uPlaylist(QString link, QString name);
    QCoro::Task<void> addXtreamPlaylist(XtreamCredentials credentials, QString name);
    QCoro::Task<void> testM3uLink(QString link);
    void cancelFormRequests();
    qint64 requestCounter() const { return m_requestCounter; }

    // The running refresh of all playlists, or a new one; never fails.
    QFuture<void> ensureLoaded();
    QCoro::Task<void> refreshAllPlaylists();
    // True when the playlist was refreshed.
    QCoro::Task<bool> refreshPlaylist(QString playlistId);
    QCoro::Task<void> removePlaylist(QString playlistId);

    // Opening a channel to play: recents first (emitted, then stored), then its use and its
    // category's use (weight 2), in that order; the usage maps are read again at the end.
    void recordChannelPlayed(const Channel &channel);
    // Toggles the URL among the favourites, emits, stores.
    void toggleFavoriteChannel(const Channel &channel);
    // Stores the screen order's pinned prefix under the current playlist key; nothing without one.
    void saveCategoryOrder(const QStringList &screenOrder);

    // The live category chip: a chosen category records one use of it; none is "All".
    void selectCategory(const std::optional<QString> &category);
    void setGridLayout(bool grid) { emitState({.gridView = grid}); }

    // ChannelsControlledCategoriesUser
    void refreshControlledCategories() override;
    std::optional<QString> currentPlaylistKey() const override { return state().activeKey; }

    // Tests shorten it.
    int refreshTurnMs = kPlaylistRefreshTurnMs;

private:
    void emitState(const ChannelsChange &change) { publish(state().copyWith(change)); }
    using AddStart = std::function<QCoro::Task<ChannelListPtr>(SupersededTest)>;
    using AddFailureText = QString (*)(std::exception_ptr);
    // One add of the import form: a new request, `started` emitted, the channels published at
    // the end, or the error's form text while the request is still the current one.
    QCoro::Task<void> runPlaylistAdd(ChannelsChange started, AddStart start, AddFailureText failureText);
    QCoro::Task<void> refreshLoop(std::shared_ptr<QList<Playlist>> queue, std::shared_ptr<bool> activeRefreshed);
    // Waits for one refresh for at most refreshTurnMs; true when it gave a list.
    QCoro::Task<bool> refreshWithinTurn(Playlist playlist);
    void purgeLater(const QString &playlistId, qint64 startedMs);

    PlaylistService *m_service;
    qint64 m_requestCounter = 0;
    std::optional<QFuture<void>> m_pendingRefreshAll;
    bool m_closed = false;
    // Coroutines still running when the holder goes check this before touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvora
