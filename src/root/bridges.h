#pragma once
// The root's implementations of what the lower subsystems declare they need from the higher
// ones. The root creates them and passes them to the objects it makes; they hold no state.

#include "catalogue/catalogue_upkeep.h"
#include "sources/playlist_registry.h"
#include "sources/source_texts.h"

namespace telvora {

// The storage start-up's view of the playlists (sources) and of the controlled-category cache
// (library).
class RegistryCatalogueStartup final : public CatalogueStartupDelegate {
public:
    void clearControlledCategories() override;
    std::optional<QStringList> knownCatalogueKeys() override;
    std::optional<QString> activeCatalogueKey() override;
    QCoro::Task<> openChannelList(QString key) override;
};

// What the library keeps per playlist: category orders, usage maps, series progress, film and
// series favourites and recents, controlled categories, forgotten in that order.
class LibraryPlaylistData final : public PlaylistDataOwner {
public:
    void forgetPlaylist(const QString &playlistId) override;
    void forgetLastPlaylist() override;
};

// The shell's interface language.
class ShellSourceLanguage final : public SourceLanguage {
public:
    bool isFrench() const override;
};

} // namespace telvora
