#pragma once
// The stores of a benchmark with one active Xtream playlist "1" and a catalogue database in a
// temporary folder: what a screen's holders need to open its lists.

#include "base/preferences.h"
#include "catalogue/catalogue_store.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"

#include <QTemporaryDir>

namespace telvora::bench {

// Forgets nothing: the benchmarks never remove a playlist.
class KeepEverything final : public PlaylistDataOwner {
public:
    void forgetPlaylist(const QString &) override {}
    void forgetLastPlaylist() override {}
};

struct OnePlaylistStores {
    QTemporaryDir dir;
    MemoryPreferenceStore prefs;
    PlaylistService service;
    KeepEverything owner;

    OnePlaylistStores()
    {
        installPreferences(&prefs);
        PlaylistRegistry::resetCachesForTests();
        PlaylistRegistry::savePlaylists(
            {Playlist{QStringLiteral("1"), QStringLiteral("P"), PlaylistSourceType::xtream, std::nullopt, 0, std::nullopt}});
        PlaylistRegistry::saveActiveIds({QStringLiteral("1")});
        openCatalogueDatabase(dir.filePath(QStringLiteral("catalogue")));
        // Where the list's opening looks for the legacy cache file first.
        catalogueStore().setCatalogueFolder(dir.path());
    }
    ~OnePlaylistStores()
    {
        catalogueStore().reset();
        installPreferences(nullptr);
    }
};

} // namespace telvora::bench
