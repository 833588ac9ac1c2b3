#include "sources/catalogue_hooks.h"

#include "catalogue/catalogue_lists.h"
#include "catalogue/storage.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"

namespace telvora {

void installSourceHooks()
{
    CatalogueStorageHooks &storage = catalogueStorageHooks();
    storage.knownCatalogueKeys = [] {
        QStringList keys;
        for (const Playlist &playlist : PlaylistRegistry::loadPlaylists())
            keys.append(playlist.id);
        if (PlaylistRegistry::activePlaylistIds().size() >= 2)
            keys.append(QStringLiteral("mix"));
        return keys;
    };
    storage.activeCatalogueKey = [] { return PlaylistRegistry::activeCatalogueKey(); };
    storage.openChannelList = &openChannelListIntoCache;

    PlaylistRemovalHooks &removal = playlistRemovalHooks();
    removal.dropChannelList = [](const QString &id) { catalogueListCaches().channels.erase(id); };
    removal.dropFilmList = [](const QString &id) { catalogueListCaches().films.erase(id); };
    removal.dropSeriesList = [](const QString &id) { catalogueListCaches().series.erase(id); };
}

} // namespace telvora
