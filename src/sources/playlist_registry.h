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

#include <optional>

namespace telvora {

class Channel;

// Thrown when a new playlist's name is already used; carries no text of its own.
class PlaylistNameTakenError : public StateError {
public:
    PlaylistNameTakenError() : StateError(QString()) {}
};

// What the subsystems above keep per playlist (the user library's orders, usage, progress,
// favourites, controlled categories): forgotten when a playlist is removed. Each store owns its
// keys; the composition root implements this over them.
class PlaylistDataOwner {
public:
    virtual ~PlaylistDataOwner() = default;
    // Everything kept under the playlist's id.
    virtual void forgetPlaylist(const QString &playlistId) = 0;
    // No playlist is left: what was kept for all playlists together goes too.
    virtual void forgetLastPlaylist() = 0;
};

// The catalogue folder's file of a legacy cache ("channels_<id>" and so on, plus ".json").
QString legacyCatalogueFile(const QString &name);

namespace PlaylistRegistry {

QList<Playlist> loadPlaylists();
// Whether the list reached storage.
bool savePlaylists(const QList<Playlist> &playlists);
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

// Removes the playlist and everything stored under its id (the owner's data included); gives
// the new active catalogue key, or none when no playlist is left. When the shorter list cannot
// be stored, nothing is removed and PreferencesNotSavedError is thrown. The owner must live
// until the removal completes.
QCoro::Task<std::optional<QString>> removePlaylist(QString playlistId, PlaylistDataOwner &owner);

// Forgets the parse caches (tests that swap the stores).
void resetCachesForTests();

} // namespace PlaylistRegistry

// The panel's stream id of a live channel: its guide stream id, else the number in a
// ".../live/<user>/<password>/<id>.<ext>" address; none when neither.
std::optional<QString> liveStreamIdOf(const Channel &channel);

} // namespace telvora
