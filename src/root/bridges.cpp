#include "root/bridges.h"

#include "library/controlled_categories.h"
#include "shell/localization.h"
#include "sources/playlist_registry.h"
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
        keys.append(QStringLiteral("mix"));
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

bool ShellSourceLanguage::isFrench() const
{
    return currentLocalizations().isFrench();
}

} // namespace telvora
