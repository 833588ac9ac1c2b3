#pragma once
// A scene test of the channel elements: stores with playlists, an open catalogue, a channels
// holder over them, a channel list model, the application object with a language holder, the
// manual scheduler, the highlight in key mode, and a QML scene released first.

#include "base/scheduler.h"
#include "catalogue/catalogue_list_model.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/stored_catalogue_lists.h"
#include "library/channels_holder.h"
#include "library_fixture.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "shell/focus/focus_highlight_mode.h"
#include "shell/localization.h"
#include "support/async.h"
#include "support/qml_scene.h"
#include "support/recording_playlist_data.h"

namespace telvora::test {

// A stored row of a merged catalogue: the channel knows its source playlist.
inline ChannelPtr storedChannel(const QString &name, const QString &url, const QString &source,
                                const QString &category)
{
    return Channel::fromRow(DbRow::of(
        {QStringLiteral("name"), QStringLiteral("url"), QStringLiteral("logo"), QStringLiteral("category"),
         QStringLiteral("epg_stream_id"), QStringLiteral("epg_channel_id"), QStringLiteral("source")},
        {DbValue(name), DbValue(url), DbValue(std::monostate()), DbValue(category), DbValue(std::monostate()),
         DbValue(std::monostate()), DbValue(source)}));
}

class ChannelSceneTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        catalogueListCaches().clear();
        catalogueFolderInit();
        openCatalogueDatabase(catalogueFolderPath());
        app.setLanguageHolder(&language);
        App::install(&app);
        setAppScheduler(&scheduler);
        FocusHighlightMode::registerGlobal();
        FocusHighlightMode::instance().setTraditional(true);
    }
    void TearDown() override
    {
        scene.reset();
        model.reset();
        holder.reset();
        setAppScheduler(nullptr);
        App::install(nullptr);
        app.setLanguageHolder(nullptr);
        setCurrentLanguageCode(std::nullopt);
        catalogueListCaches().clear();
        catalogueStore().reset();
        LibraryTest::TearDown();
    }
    // Over the stored playlists and active ids.
    ChannelsHolder &makeHolder()
    {
        holder = std::make_unique<ChannelsHolder>(service, playlistData);
        runTask(holder->reloadChannels());
        return *holder;
    }
    void setModel(std::vector<ChannelPtr> channels)
    {
        model = std::make_unique<CatalogueListModel>(MemoryList<Channel>::create(std::move(channels)));
    }

    ManualScheduler scheduler{&clock};
    MemoryPreferenceStore languagePreferences;
    LanguageHolder language{languagePreferences};
    App app;
    PlaylistService service;
    RecordingPlaylistData playlistData;
    std::unique_ptr<ChannelsHolder> holder;
    std::unique_ptr<CatalogueListModel> model;
    QmlScene scene;
};

} // namespace telvora::test
