#pragma once
// The root's implementations of what the lower subsystems declare they need from the higher
// ones. The root creates them and passes them to the objects it makes; they hold no state.

#include "account/startup_screen_state.h"
#include "base/scheduler.h"
#include "catalogue/catalogue_upkeep.h"
#include "library/channels_holder.h"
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

// What the start screen (account) reads of the channels holder (library).
class HolderStartupCatalogue final : public StartupCatalogue {
public:
    explicit HolderStartupCatalogue(ChannelsHolder &holder) : m_holder(&holder) {}
    bool hasPlaylists() const override;
    bool hasChannels() const override;
    QCoro::Task<void> ensureLoaded() override;
    void ensureLoadedLater(int delayMs) override;

private:
    QPointer<ChannelsHolder> m_holder;
    // Kept: the program's scheduler drops a callback whose handle goes.
    ScheduledTask m_later;
};

// The shell's interface language.
class ShellSourceLanguage final : public SourceLanguage {
public:
    bool isFrench() const override;
};

} // namespace telvora
