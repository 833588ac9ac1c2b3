#include "sources/playlist_service.h"

#include "catalogue/writer.h"
#include "sources/playlist_registry.h"

namespace telvora {

QString PlaylistService::newPlaylistId() const
{
    return PlaylistRegistry::newPlaylistId();
}

QCoro::Task<void> PlaylistService::storePlaylistChannels(QString playlistId, std::vector<ChannelPtr> channels,
                                                         bool skipWrite, bool force)
{
    if (!skipWrite)
        co_await writeChannelList(playlistId, std::move(channels));
    if (reopenChannelList)
        co_await reopenChannelList(playlistId, force);
}

} // namespace telvora
