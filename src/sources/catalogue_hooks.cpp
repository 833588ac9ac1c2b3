/*
 * Ties each removal hook of the playlist registry to one catalogue list cache, so that calling it
 * with an id erases that id's cached list.
 */
#include "sources/catalogue_hooks.h"

#include "catalogue/catalogue_lists.h"
#include "sources/playlist_registry.h"

namespace telvora {

void installSourceHooks()
{
    PlaylistRemovalHooks &removal = playlistRemovalHooks();
    removal.dropChannelList = [](const QString &id) { catalogueListCaches().channels.erase(id); };
    removal.dropFilmList = [](const QString &id) { catalogueListCaches().films.erase(id); };
    removal.dropSeriesList = [](const QString &id) { catalogueListCaches().series.erase(id); };
}

} // namespace telvora
