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
        co_return co_await task;
    } catch (...) {
        qCWarning(lcLibrary, "a playlist action of the screens failed");
        co_return fallback;
    }
}

QCoro::Task<void> settled(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (...) {
        qCWarning(lcLibrary, "a playlist action of the screens failed");
    }
}

QCoro::Task<void> finished(QFuture<void> pending)
{
    try {
        co_await pending;
    } catch (...) {
        qCWarning(lcLibrary, "the refresh of all playlists failed");
    }
}

QVariantMap playlistForQml(const Playlist &playlist)
{
    QVariantMap map{
        {QStringLiteral("id"), playlist.id},
        {QStringLiteral("name"), playlist.name},
        {QStringLiteral("type"), sourceTypeName(playlist.type)},
        {QStringLiteral("link"), playlist.m3uUrl.value_or(QString())},
        {QStringLiteral("channelCount"), playlist.channelCount},
        {QStringLiteral("hasExpiry"), playlist.expiry.has_value()},
        {QStringLiteral("neverExpires"), playlist.expiry && playlist.expiry->neverExpires()},
    };
    if (playlist.expiry && playlist.expiry->expiresAt)
        map.insert(QStringLiteral("expiresAt"), *playlist.expiry->expiresAt);
    return map;
}

QVariantMap usageForQml(const UsageMap &usage)
{
    QVariantMap map;
    for (const auto &[key, entry] : usage) {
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
    if (!channels || row < 0)
        return nullptr;
    return channels->tryAt(row);
}

void ChannelsHolder::recordChannelPlayedAt(int row)
{
    if (const ChannelPtr channel = channelAtRow(row))
        recordChannelPlayed(*channel);
}

void ChannelsHolder::toggleFavoriteChannelAt(int row)
{
    if (const ChannelPtr channel = channelAtRow(row))
        toggleFavoriteChannel(*channel);
}

QVariantList ChannelsHolder::playlistsForQml() const
{
    QVariantList list;
    for (const Playlist &playlist : *state().playlists)
        list.append(playlistForQml(playlist));
    return list;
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
    auto *holder = const_cast<ChannelsHolder *>(this);
    return modelOfList(m_channelsModel, state().channels, holder, [holder] { holder->reopenStaleList(); });
}

QVariant ChannelsHolder::testedCountForQml() const
{
    return state().testedCount ? QVariant(*state().testedCount) : QVariant();
}

} // namespace telvora
