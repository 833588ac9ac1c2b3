#pragma once
// Earlier versions kept one playlist in four preference keys and its login in one secure key.
// Once per start, before the root screen, such settings become an ordinary playlist.

#include "catalogue/records.h"
#include "sources/playlist.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace telvora {

class PlaylistService;

// Does nothing when playlists are stored or no older playlist exists. Never fails: damaged
// older values are read as empty, and a failed channel write is left to the next refresh.
QCoro::Task<void> migrateLegacyPlaylist(PlaylistService &service);

// The older playlist under the given id, with its channels; its keys are removed once read.
QCoro::Task<std::optional<std::pair<std::vector<ChannelPtr>, Playlist>>> readLegacyPlaylist(QString playlistId);

// Moves the older login to the playlist's own secure key.
QCoro::Task<void> moveLegacyCredentials(QString playlistId);

} // namespace telvora
