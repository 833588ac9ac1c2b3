/*
 * Looks up the playlist name to show beside a channel, skipping the search when fewer than two
 * active playlists leave nothing to tell apart.
 */
#include "sources/source_badge.h"

namespace telvora {

std::optional<QString> sourcePlaylistBadgeText(const QStringList &activeIds, const QList<Playlist> &playlists,
                                               const std::optional<QString> &sourceId)
{
    if (activeIds.size() < 2 || !sourceId)
        return std::nullopt;
    for (const Playlist &playlist : playlists)
        if (playlist.id == *sourceId)
            return playlist.name;
    return std::nullopt;
}

} // namespace telvora
