#pragma once
// The one service behind the playlists: their channel lists, imports and refreshes.

#include "catalogue/records.h"
#include "catalogue/writer.h"
#include "sources/m3u.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace telvora {

class PlaylistService {
public:
    virtual ~PlaylistService() = default;

    QString newPlaylistId() const;

    // Writes the channels as the playlist's live catalogue (in a worker from 500 channels on),
    // unless skipWrite; then has the cached channel list reopened on the new generation when the
    // cache holds the playlist, or always with force.
    QCoro::Task<void> storePlaylistChannels(QString playlistId, std::vector<ChannelPtr> channels, bool skipWrite = false,
                                            bool force = false);

    // Downloads and parses an M3U link in a worker: the number of channels parsed, or, with a
    // target, written there as its new generation. The default channel name follows the
    // interface language at the call.
    QCoro::Task<qint64> importM3u(QString link, std::optional<CatalogueTarget> target = std::nullopt);

    // Limits of the M3U imports; tests shorten them.
    M3uImportLimits m3uLimits;

    // Reopens the cached channel list of a playlist; installed by the channel-list cache.
    std::function<QCoro::Task<void>(QString playlistId, bool force)> reopenChannelList;
};

} // namespace telvora
