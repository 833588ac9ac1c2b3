/*
 * Answers what lower subsystems ask through their interfaces by forwarding to the playlist
 * registry, the per-playlist stores, the shell's localization and the channels holder. Results go
 * back as plain values or as a task to await. The channels holder is reached through a QPointer,
 * so once it is gone the start screen simply reads "no playlists, no channels".
 */
#include "root/bridges.h"

#include "base/preferences.h"
#include "base/scheduler.h"
#include "catalogue/mix_catalogue.h"
#include "library/category_order.h"
#include "library/controlled_categories.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "library/watch_progress.h"
#include "shell/localization.h"
#include "sources/playlist_service.h"

#include <qcoro/qcorofuture.h>

namespace telvora {

void RegistryCatalogueStartup::clearControlledCategories()
{
    clearControlledCategoryCache();
}

// No value means "unknown", which differs from an empty list, meaning that no playlist is stored.
std::optional<QStringList> RegistryCatalogueStartup::knownCatalogueKeys()
{
    // Playlists the damaged file held are not known to be gone: their catalogues stay.
    if (preferences().load() != PreferenceLoad::whole)
        return std::nullopt;
    QStringList keys;
    for (const Playlist &playlist : PlaylistRegistry::loadPlaylists())
        keys.append(playlist.id);
    // The mix needs two active playlists: three stored with two active give four keys, three
    // stored with one active give three.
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

bool HolderStartupCatalogue::hasPlaylists() const
{
    return m_holder && !m_holder->state().playlists->isEmpty();
}

bool HolderStartupCatalogue::hasChannels() const
{
    return m_holder && m_holder->state().channels && m_holder->state().channels->length() > 0;
}

QCoro::Task<void> HolderStartupCatalogue::ensureLoaded()
{
    if (!m_holder)
        co_return;
    QFuture<void> run = m_holder->ensureLoaded();
    co_await run;
}

void HolderStartupCatalogue::ensureLoadedLater(int delayMs)
{
    m_later.cancel();
    // Replacing the handle leaves one pending load: a call with 500 and at once another with 100
    // load once, after 100 ms.
    m_later = appScheduler().schedule(std::chrono::milliseconds(delayMs), [holder = m_holder] {
        if (holder)
            holder->ensureLoaded();
    });
}

} // namespace telvora
