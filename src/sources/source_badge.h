#pragma once
// The name shown beside a channel of the merged catalogue: which playlist it comes from.

#include "sources/playlist.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <QList>

namespace telvora {

// None unless two or more playlists are active; then the name of the first stored playlist
// whose id is the channel's source id, none when no stored playlist has it.
std::optional<QString> sourcePlaylistBadgeText(const QStringList &activeIds, const QList<Playlist> &playlists,
                                               const std::optional<QString> &sourceId);

} // namespace telvora
