/*
 * Keeps the user's playlists, the ids of the active ones and the Xtream logins. Playlists and
 * active ids live in the preference store, logins in the secure store, read through its memory
 * copy. Lookups read the stored text at each call and reuse a parsed result only while that text
 * is unchanged, so a save has no cache to clear. Active ids are filtered against the stored
 * playlists, so a playlist must be stored before its id can count as active. Removal stores the
 * shorter list first and only then drops lists, library data and login.
 */
#include "sources/playlist_registry.h"

#include "base/clock.h"
#include "base/preferences.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/records.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/text.h"
#include "base/secure_store.h"
#include "sources/sources_log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace telvora {

namespace {

const QString kPlaylistsKey = QStringLiteral("playlists");
const QString kActiveIdsKey = QStringLiteral("active_playlist_ids");
// Still read beside the list key, and removed whenever the list is written.
const QString kLegacyActiveIdKey = QStringLiteral("active_playlist_id");

// The parsed playlists with the exact stored text they came from. The text is none until the first
// parse, so it differs even from an empty stored string.
struct PlaylistCache {
    std::optional<QString> text;
    QList<Playlist> playlists;
};

PlaylistCache &playlistCache()
{
    static PlaylistCache cache;
    return cache;
}

// Maps a playlist id to its stored login text and what that text parsed to. A text that does not
// read is kept too, with none as its result, so it is parsed and logged once rather than at every
// lookup.
QHash<QString, std::pair<QString, std::optional<XtreamCredentials>>> &credentialsCache()
{
    static QHash<QString, std::pair<QString, std::optional<XtreamCredentials>>> cache;
    return cache;
}

// A damaged stored value must not stop start-up: elements that do not read are skipped.
QList<Playlist> parsePlaylists(const QString &text)
{
    QList<Playlist> playlists;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Malformed JSON gives a null document, which is no array either, so both cases end as an
    // empty list.
    if (!doc.isArray())
        return playlists;
    for (const QJsonValue &value : doc.array()) {
        if (!value.isObject())
            continue;
        try {
            playlists.append(Playlist::fromJson(value.toObject()));
        } catch (const AppError &e) {
            // The text names the field, never its value (a link may carry a password).
            qCWarning(lcSources, "a stored playlist does not read (%s); it is skipped", e.what());
        }
    }
    return playlists;
}

std::optional<XtreamCredentials> parseCredentials(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    try {
        return XtreamCredentials::fromJson(doc.object());
    } catch (const AppError &) {
        qCWarning(lcSources, "stored Xtream credentials do not read; the playlist has none");
        return std::nullopt;
    }
}

// The legacy cache file of a playlist; a key that cannot name a file has none.
void removeLegacyFile(const QString &name)
{
    try {
        const QString path = legacyCatalogueFilePath(name);
        if (QFile::exists(path))
            QFile::remove(path);
    } catch (const AppError &) {
        qCDebug(lcSources, "a playlist key names no legacy file; nothing to remove");
    }
}

} // namespace

QString legacyCatalogueFile(const QString &name)
{
    return legacyCatalogueFilePath(name);
}

namespace PlaylistRegistry {

// Gives the caller its own list value: changing it leaves the cache alone, and nothing is stored
// until it goes through savePlaylists.
QList<Playlist> loadPlaylists()
{
    const std::optional<QString> text = preferences().getString(kPlaylistsKey);
    if (!text)
        return {};
    PlaylistCache &cache = playlistCache();
    if (cache.text != *text) {
        cache.playlists = parsePlaylists(*text);
        cache.text = *text;
    }
    return cache.playlists;
}

// Replaces the whole stored array, so callers load the list, change it and pass all of it back in
// the order to keep.
bool savePlaylists(const QList<Playlist> &playlists)
{
    QJsonArray array;
    for (const Playlist &playlist : playlists)
        array.append(playlist.toJson());
    return preferences().setString(kPlaylistsKey,
                                   QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// The clock's microseconds as decimal digits, which fit unchanged into the login key and the
// legacy file names built from the id.
QString newPlaylistId()
{
    return QString::number(appClock().nowMicros());
}

// Both sides are trimmed and lower-cased before the comparison, so " News " is taken once a
// playlist "news" exists.
bool isNameTaken(const QString &name)
{
    const QString wanted = lowerText(trimText(name));
    for (const Playlist &playlist : loadPlaylists()) {
        if (lowerText(trimText(playlist.name)) == wanted)
            return true;
    }
    return false;
}

void ensureNameFree(const QString &name)
{
    if (isNameTaken(name))
        throw PlaylistNameTakenError();
}

// Merges the stored id list with the legacy single id, then walks the playlists, so the result has
// stored order, no duplicates and no id of a playlist that has gone. With A, B, C stored and C, X,
// A wanted it gives A, C. It is empty only when there are no playlists, which activatePlaylist
// uses to recognise the first one.
QStringList activePlaylistIds()
{
    const QList<Playlist> playlists = loadPlaylists();
    if (playlists.isEmpty())
        return {};
    QSet<QString> wanted;
    if (const auto ids = preferences().getStringList(kActiveIdsKey))
        wanted = QSet<QString>(ids->begin(), ids->end());
    if (const auto legacy = preferences().getString(kLegacyActiveIdKey))
        wanted.insert(*legacy);
    QStringList active;
    for (const Playlist &playlist : playlists) {
        if (wanted.contains(playlist.id))
            active.append(playlist.id);
    }
    // No wanted id matches a playlist: the first one stands in. The choice is not written here.
    if (active.isEmpty())
        active.append(playlists.first().id);
    return active;
}

// Ids without a stored playlist are dropped and the rest put into stored order, whatever order the
// caller used.
void saveActiveIds(const QStringList &ids)
{
    const QSet<QString> wanted(ids.begin(), ids.end());
    QStringList kept;
    for (const Playlist &playlist : loadPlaylists()) {
        if (wanted.contains(playlist.id))
            kept.append(playlist.id);
    }
    writeActiveIdList(kept);
}

void writeActiveIdList(const QStringList &ids)
{
    preferences().setStringList(kActiveIdsKey, ids);
    // activePlaylistIds adds the legacy id to the list, so leaving it would bring back a playlist
    // that was just deactivated.
    preferences().remove(kLegacyActiveIdKey);
}

// With none an empty list is stored; while playlists exist, activePlaylistIds then falls back to
// the first of them.
void setOnlyActive(const std::optional<QString> &id)
{
    writeActiveIdList(id ? QStringList{*id} : QStringList{});
}

std::optional<QString> activeCatalogueKey()
{
    const QStringList ids = activePlaylistIds();
    if (ids.isEmpty())
        return std::nullopt;
    // A single active playlist is read straight from its own catalogue; from two on the key is
    // that of the merged one.
    if (ids.size() == 1)
        return ids.first();
    return kMixCatalogueKey;
}

QString credentialsKey(const QString &playlistId)
{
    return QStringLiteral("xtream_credentials_") + playlistId;
}

std::optional<XtreamCredentials> credentialsOf(const QString &playlistId)
{
    const std::optional<QString> text = secureStoreCache().get(credentialsKey(playlistId));
    if (!text)
        return std::nullopt;
    auto &cache = credentialsCache();
    auto it = cache.constFind(playlistId);
    // The text must match too, so a login saved again under the same id is parsed anew.
    if (it != cache.constEnd() && it->first == *text)
        return it->second;
    std::optional<XtreamCredentials> credentials = parseCredentials(*text);
    cache.insert(playlistId, {*text, credentials});
    return credentials;
}

QCoro::Task<void> saveCredentials(QString playlistId, XtreamCredentials credentials)
{
    const QString key = credentialsKey(playlistId);
    const QString text = QString::fromUtf8(QJsonDocument(credentials.toJson()).toJson(QJsonDocument::Compact));
    // The memory copy changes before the wait, so credentialsOf finds the new login while the
    // secure store is still writing.
    secureStoreCache().set(key, text);
    auto writing = secureStoreWrite(key, text);
    co_await writing;
}

std::optional<Playlist> playlistOfChannel(const Channel &channel)
{
    // A channel that names no source belongs to the active key. With several active playlists that
    // is the merged key, which matches no playlist id made by newPlaylistId, so the answer is
    // none.
    const std::optional<QString> id = channel.source() ? channel.source() : activeCatalogueKey();
    if (!id)
        return std::nullopt;
    for (const Playlist &playlist : loadPlaylists()) {
        if (playlist.id == *id)
            return playlist;
    }
    return std::nullopt;
}

bool isXtreamChannel(const Channel &channel)
{
    if (!liveStreamIdOf(channel))
        return false;
    const std::optional<Playlist> playlist = playlistOfChannel(channel);
    return playlist && playlist->type == PlaylistSourceType::xtream;
}

QCoro::Task<std::optional<QString>> removePlaylist(QString playlistId, PlaylistDataOwner &owner)
{
    CatalogueListCaches &lists = catalogueListCaches();

    // 1. The list without it. Unless that is stored, nothing else goes: the playlist would be
    // back at the next start without its login and data.
    QList<Playlist> playlists = loadPlaylists();
    playlists.removeIf([&](const Playlist &p) { return p.id == playlistId; });
    // The raw text, read before the save, so that a failed save puts back exactly what was stored,
    // unreadable entries included.
    const std::optional<QString> before = preferences().getString(kPlaylistsKey);
    if (!savePlaylists(playlists)) {
        if (before)
            preferences().setString(kPlaylistsKey, *before);
        else
            preferences().remove(kPlaylistsKey);
        throw PreferencesNotSavedError();
    }

    // 2. Its channel, film and series lists and legacy files (rows are purged later by the
    // holder).
    lists.channels.erase(playlistId);
    removeLegacyFile(QStringLiteral("channels_") + playlistId);
    lists.films.erase(playlistId);
    removeLegacyFile(QStringLiteral("movies_") + playlistId);
    lists.series.erase(playlistId);
    removeLegacyFile(QStringLiteral("series_") + playlistId);

    // 3. What the library keeps under its id.
    owner.forgetPlaylist(playlistId);

    // 4. Its login.
    const QString credentials = credentialsKey(playlistId);
    // Both memory copies go before the wait, so no code that runs during the deletion can still
    // read the login.
    secureStoreCache().remove(credentials);
    credentialsCache().remove(playlistId);
    auto deleting = secureStoreDelete(credentials);
    co_await deleting;

    // 5. Another playlist becomes active when the removed one was the only active one.
    if (!loadPlaylists().isEmpty()) {
        // The removed id is already filtered out here, and storing the answer makes a fallback the
        // saved choice. With A and B stored and only B active, removing B writes A as the active
        // list and returns A.
        saveActiveIds(activePlaylistIds());
        co_return activeCatalogueKey();
    }

    // 6. None left.
    setOnlyActive(std::nullopt);
    owner.forgetLastPlaylist();
    co_return std::nullopt;
}

void resetCachesForTests()
{
    playlistCache() = PlaylistCache{};
    credentialsCache().clear();
}

} // namespace PlaylistRegistry

std::optional<QString> liveStreamIdOf(const Channel &channel)
{
    if (channel.epgStreamId())
        return channel.epgStreamId();
    // The id must be digits followed by an extension at the very end: ".../live/u/p/1234.ts" gives
    // 1234, while the same address without ".ts" or with a query after it gives none.
    static const QRegularExpression pattern(QStringLiteral("/live/[^/]+/[^/]+/(?<id>\\d+)\\.\\w+$"));
    const QRegularExpressionMatch match = pattern.match(channel.url());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(QStringLiteral("id"));
}

} // namespace telvora
