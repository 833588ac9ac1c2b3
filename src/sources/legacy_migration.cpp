#include "sources/legacy_migration.h"

#include "base/preferences.h"
#include "base/secure_store.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "sources/sources_log.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace telvora {

namespace {

const QString kTypeKey = QStringLiteral("playlist_source_type");
const QString kChannelsKey = QStringLiteral("playlist_channels_cache");
const QString kNameKey = QStringLiteral("playlist_name");
const QString kUrlKey = QStringLiteral("playlist_m3u_url");
const QString kLegacyCredentialsKey = QStringLiteral("xtream_credentials");

// A cache that is not a list of channel objects is read as empty; channels that do not read
// are skipped, so a damaged value never stops start-up.
std::vector<ChannelPtr> readLegacyChannels(const std::optional<QString> &text)
{
    std::vector<ChannelPtr> channels;
    if (!text)
        return channels;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isArray())
        return channels;
    const QJsonArray array = doc.array();
    channels.reserve(size_t(array.size()));
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        try {
            channels.push_back(Channel::fromJson(value.toObject()));
        } catch (const AppError &e) {
            // The text names the field, never its value.
            qCDebug(lcSources, "a legacy channel does not read (%s); it is skipped", e.what());
        }
    }
    return channels;
}

} // namespace

QCoro::Task<std::optional<std::pair<std::vector<ChannelPtr>, Playlist>>> readLegacyPlaylist(QString playlistId)
{
    PreferenceStore &prefs = preferences();
    const std::optional<QString> typeName = prefs.getString(kTypeKey);
    if (!typeName)
        co_return std::nullopt;

    Playlist playlist;
    playlist.id = playlistId;
    playlist.type = sourceTypeFromName(*typeName).value_or(PlaylistSourceType::m3u);
    std::vector<ChannelPtr> channels = readLegacyChannels(prefs.getString(kChannelsKey));
    // The stored name stays exactly as it is; "Playlist" reads the same in both languages.
    playlist.name = prefs.getString(kNameKey).value_or(QStringLiteral("Playlist"));
    playlist.m3uUrl = prefs.getString(kUrlKey);
    playlist.channelCount = qint64(channels.size());

    prefs.remove(kTypeKey);
    prefs.remove(kUrlKey);
    prefs.remove(kChannelsKey);
    prefs.remove(kNameKey);
    co_return std::make_pair(std::move(channels), playlist);
}

QCoro::Task<void> moveLegacyCredentials(QString playlistId)
{
    const std::optional<QString> text = secureStoreCache().get(kLegacyCredentialsKey);
    if (!text)
        co_return;
    const QString key = PlaylistRegistry::credentialsKey(playlistId);
    secureStoreCache().set(key, *text);
    auto writing = secureStoreWrite(key, *text);
    co_await writing;
    secureStoreCache().remove(kLegacyCredentialsKey);
    auto deleting = secureStoreDelete(kLegacyCredentialsKey);
    co_await deleting;
}

QCoro::Task<void> migrateLegacyPlaylist(PlaylistService &service)
{
    if (!PlaylistRegistry::loadPlaylists().isEmpty())
        co_return;
    const QString id = service.newPlaylistId();
    auto reading = readLegacyPlaylist(id);
    auto legacy = co_await reading;
    if (!legacy)
        co_return;
    auto &[channels, playlist] = *legacy;

    PlaylistRegistry::savePlaylists({playlist});
    // The login moves right after the playlist exists, so a failed channel write cannot lose it.
    if (playlist.type == PlaylistSourceType::xtream) {
        auto moving = moveLegacyCredentials(id);
        co_await moving;
    }
    try {
        auto storing = service.storePlaylistChannels(id, std::move(channels), false, true);
        co_await storing;
    } catch (const std::exception &) {
        // The playlist stands; its next refresh downloads the channels again.
        qCWarning(lcSources, "the legacy channels could not be stored; the next refresh downloads them");
    }
    PlaylistRegistry::setOnlyActive(id);
}

} // namespace telvora
