#include "root/bridges.h"

#include "catalogue/mix_catalogue.h"
#include "library/category_order.h"
#include "library/controlled_categories.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "library/watch_progress.h"
#include "shell/localization.h"
#include "sources/playlist_service.h"

namespace telvora {

void RegistryCatalogueStartup::clearControlledCategories()
{
    clearControlledCategoryCache();
}

std::optional<QStringList> RegistryCatalogueStartup::knownCatalogueKeys()
{
    QStringList keys;
    for (const Playlist &playlist : PlaylistRegistry::loadPlaylists())
        keys.append(playlist.id);
    if (PlaylistRegistry::activePlaylistIds().size() >= 2)
        keys.append(kMixCatalogueKey);
    return keys;
}

std::optional<QString> RegistryCatalogueStartup::activeCatalogueKey()
{
    return PlaylistRegistry::activeCatalogueKey();
}

QCoro::Task<> RegistryCatalogueStartup::openChannelList(QString key)
{
    return openChannelListIntoCache(std::move(key));
}

void LibraryPlaylistData::forgetPlaylist(const QString &playlistId)
{
    forgetPlaylistCategoryOrders(playlistId);
    UsageStore::forgetPlaylist(playlistId);
    WatchProgressStore::forgetPlaylist(playlistId);
    forgetPlaylistRecentsAndFavorites(playlistId);
    forgetPlaylistControlledCategories(playlistId);
}

void LibraryPlaylistData::forgetLastPlaylist()
{
    forgetChannelRecentsAndFavorites();
}

bool ShellSourceLanguage::isFrench() const
{
    return currentLocalizations().isFrench();
}

} // namespace telvora
