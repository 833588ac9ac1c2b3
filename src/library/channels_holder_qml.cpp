// What the screens read from the channels holder and the actions they start on it.

#include "library/channels_holder.h"

#include "base/clock.h"
#include "library/library_log.h"
#include "sources/playlist.h"

#include <qcoro/qcorofuture.h>

namespace telvora {

namespace {

// A task for QML: its failure is the fallback value, so `.then` is always called.
template <typename T>
QCoro::Task<T> settled(QCoro::Task<T> task, T fallback)
{
    try {
        // The task was taken by value, so it lives in this coroutine's frame until the await ends,
        // even when the caller drops its own handle at once.
        co_return co_await task;
    } catch (...) {
        // The exception stops here: the screen receives only the fallback, so what went wrong must
        // already be in the state or a notice if the user is to see it.
        qCWarning(lcLibrary, "a playlist action of the screens failed");
        co_return fallback;
    }
}

// The form for actions without a result: there is no fallback to give, and `.then` runs after a
// failure just as after a success.
QCoro::Task<void> settled(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (...) {
        qCWarning(lcLibrary, "a playlist action of the screens failed");
    }
}

// Takes a future, not a task, because the refresh of all playlists can be shared: several callers
// may wait for the same run, and each gets its own task around it.
QCoro::Task<void> finished(QFuture<void> pending)
{
    try {
        co_await pending;
    } catch (...) {
        qCWarning(lcLibrary, "the refresh of all playlists failed");
    }
}


QVariantMap usageForQml(const UsageMap &usage)
{
    QVariantMap map;
    for (const auto &[key, entry] : usage) {
        // One nested map per key, for example "Sport" to {score: 4, lastUsed: 1700000000000}.
        // Entries keep microseconds while the screens are promised milliseconds, hence the
        // conversion.
        map.insert(key, QVariantMap{{QStringLiteral("score"), entry.score()},
                                    {QStringLiteral("lastUsed"), floorMicrosToMillis(entry.lastUsed())}});
    }
    return map;
}

} // namespace

QCoro::QmlTask ChannelsHolder::addM3u(const QString &link, const QString &name)
{
    return settled(addM3uPlaylist(link.trimmed(), name.trimmed()));
}

QCoro::QmlTask ChannelsHolder::addXtream(const QString &server, const QString &username, const QString &password,
                                         const QString &name)
{
    // Only the server and the name are trimmed. Spaces can belong to a login, so the user name and
    // the password go on exactly as typed.
    return settled(addXtreamPlaylist(XtreamCredentials{server.trimmed(), username, password}, name.trimmed()));
}

QCoro::QmlTask ChannelsHolder::testLink(const QString &link)
{
    return settled(testM3uLink(link.trimmed()));
}

QCoro::QmlTask ChannelsHolder::togglePlaylist(const QString &playlistId)
{
    // A failed reload after the change was accepted still counts as accepted.
    return settled(toggleActivePlaylist(playlistId), true);
}

QCoro::QmlTask ChannelsHolder::refresh(const QString &playlistId)
{
    // A full disk, which refreshPlaylist throws, also arrives here as false; a screen cannot tell
    // the two failures apart by the result.
    return settled(refreshPlaylist(playlistId), false);
}

QCoro::QmlTask ChannelsHolder::refreshAll()
{
    return finished(ensureLoaded());
}

QCoro::QmlTask ChannelsHolder::remove(const QString &playlistId)
{
    return settled(removePlaylist(playlistId));
}

void ChannelsHolder::chooseCategory(const QString &category)
{
    selectCategory(category.isEmpty() ? std::nullopt : std::optional<QString>(category));
}

ChannelPtr ChannelsHolder::channelAtRow(int row) const
{
    const ChannelListPtr &channels = state().channels;
    // Only the lower bound is tested here, for views that use -1 for "no row"; tryAt answers for
    // rows it cannot read.
    if (!channels || row < 0)
        return nullptr;
    return channels->tryAt(row);
}

void ChannelsHolder::recordChannelPlayedAt(int row)
{
    // The row counts in the whole `channels` list, not in a favourites, recents or category list.
    // A screen showing one of those must not pass its own row numbers.
    if (const ChannelPtr channel = channelAtRow(row))
        recordChannelPlayed(*channel);
}

void ChannelsHolder::toggleFavoriteChannelAt(int row)
{
    if (const ChannelPtr channel = channelAtRow(row))
        toggleFavoriteChannel(*channel);
}

PlaylistFields playlistFields(const Playlist &playlist)
{
    // The values follow the declaration order of PlaylistFields. The first four are all texts, so
    // swapping two members there would still compile and show the wrong text.
    PlaylistFields fields{playlist.id,
                          playlist.name,
                          sourceTypeName(playlist.type),
                          playlist.m3uUrl.value_or(QString()),
                          playlist.channelCount,
                          playlist.expiry.has_value(),
                          playlist.expiry && playlist.expiry->neverExpires(),
                          {}};
    // expiresAt stays an invalid QVariant, undefined in QML, unless a time is known. A playlist
    // that never expires thus has hasExpiry and neverExpires true and no time.
    if (playlist.expiry && playlist.expiry->expiresAt)
        fields.expiresAt = *playlist.expiry->expiresAt;
    return fields;
}

void ChannelsHolder::followPlaylists()
{
    // The playlists are shared and never change in place: another list is another object.
    if (state().playlists == m_modelPlaylists)
        return;
    // Holding the pointer, not just comparing it, keeps the shown list alive, so a later list
    // cannot get the same address and be taken for it.
    m_modelPlaylists = state().playlists;
    std::vector<PlaylistFields> rows;
    for (const Playlist &playlist : *m_modelPlaylists)
        rows.push_back(playlistFields(playlist));
    m_playlistsModel.setRows(std::move(rows));
}

RowsModel *ChannelsHolder::playlistsModel()
{
    // The flag makes the connection happen once, however often the property is read. The direct
    // call then fills the model, as the next changed() may be far off; before the first read no
    // rows are built at all.
    if (!m_playlistsRead) {
        m_playlistsRead = true;
        connect(this, &HolderBase::changed, this, &ChannelsHolder::followPlaylists);
        followPlaylists();
    }
    return &m_playlistsModel;
}

QVariantMap ChannelsHolder::categoryUsageForQml() const
{
    return usageForQml(*state().categoryUsage);
}

QVariantMap ChannelsHolder::itemUsageForQml() const
{
    return usageForQml(*state().itemUsage);
}

CatalogueListModel *ChannelsHolder::channelsModel() const
{
    // The getter is const for the property system, but an unreadable row must be able to start a
    // reload, which changes the holder.
    auto *holder = const_cast<ChannelsHolder *>(this);
    return modelOfList(m_channelsModel, state().channels, holder, [holder] { holder->reopenStaleList(); });
}

QVariant ChannelsHolder::testedCountForQml() const
{
    // A test that counted 0 channels gives the number 0; only a missing count is undefined.
    return state().testedCount ? QVariant(*state().testedCount) : QVariant();
}

} // namespace telvora
