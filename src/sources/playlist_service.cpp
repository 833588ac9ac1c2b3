#include "sources/playlist_service.h"

#include "catalogue/writer.h"
#include "base/workers.h"
#include "sources/playlist_registry.h"
#include "sources/source_texts.h"

#include <qcoro/qcorofuture.h>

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

QCoro::Task<qint64> PlaylistService::importM3u(QString link, std::optional<CatalogueTarget> target)
{
    auto job = runInWorker([link, defaultName = defaultItemName(), target, limits = m3uLimits] {
        return importM3uLink(link, defaultName, target, limits);
    });
    co_return co_await job;
}

} // namespace telvora
