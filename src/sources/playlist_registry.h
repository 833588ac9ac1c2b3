#pragma once
// The persistent list of the user's playlists and the choice of the active ones: plain
// functions over the preference store and the secure store's memory copy. UI thread only;
// workers receive what they need as arguments.

#include "base/errors.h"
#include "sources/playlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace telvora {

class Channel;

// Thrown when a new playlist's name is already used; carries no text of its own.
class PlaylistNameTakenError : public StateError {
public:
    PlaylistNameTakenError() : StateError(QString()) {}
};

// Caches of the catalogue store and of the user library that must forget a removed playlist.
// The subsystems that own them install these at start-up; unset hooks are skipped.
struct PlaylistRemovalHooks {
    std::function<void(const QString &playlistId)> dropChannelList;
    std::function<void(const QString &playlistId)> dropFilmList;
    std::function<void(const QString &playlistId)> dropSeriesList;
    // The memory copy of one controlled-category key ("parental_controlled_<kind>_<id>").
    std::function<void(const QString &key)> dropControlledCategories;
};
PlaylistRemovalHooks &playlistRemovalHooks();

// The catalogue folder's file of a legacy cache ("channels_<id>" and so on, plus ".json").
QString legacyCatalogueFile(const QString &name);

namespace PlaylistRegistry {

QList<Playlist> loadPlaylists();
void savePlaylists(const QList<Playlist> &playlists);
QString newPlaylistId();
bool isNameTaken(const QString &name);
void ensureNameFree(const QString &name);

QStringList activePlaylistIds();
void saveActiveIds(const QStringList &ids);
void writeActiveIdList(const QStringList &ids);
void setOnlyActive(const std::optional<QString> &id);
std::optional<QString> activeCatalogueKey();

QString credentialsKey(const QString &playlistId);
std::optional<XtreamCredentials> credentialsOf(const QString &playlistId);
QCoro::Task<void> saveCredentials(QString playlistId, XtreamCredentials credentials);

std::optional<Playlist> playlistOfChannel(const Channel &channel);
bool isXtreamChannel(const Channel &channel);

// Removes the playlist and everything stored under its id; gives the new active catalogue key,
// or none when no playlist is left.
QCoro::Task<std::optional<QString>> removePlaylist(QString playlistId);

// Forgets the parse caches (tests that swap the stores).
void resetCachesForTests();

} // namespace PlaylistRegistry

// The panel's stream id of a live channel: its guide stream id, else the number in a
// ".../live/<user>/<password>/<id>.<ext>" address; none when neither.
std::optional<QString> liveStreamIdOf(const Channel &channel);

} // namespace telvora
