/*
 * Checks that the playlist service is found by way of the installed App: its root object has a
 * "channels" property, and the holder stored there was built on the service. While the App or its
 * root is missing, the lookup gives null.
 */
#include "catalogue/catalogue_lists.h"
#include "catalogue/storage.h"
#include "catalogue/store.h"
#include "library/channels_holder.h"
#include "library/playlist_service_of.h"
#include "shell/app.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "support/recording_playlist_data.h"
#include "support/stores.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

class PlaylistServiceOf : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueListCaches().clear();
        catalogueFolderInit();
        openCatalogueDatabase(catalogueFolderPath());
    }
    void TearDown() override
    {
        // The App is a local of the test body, so its installation must not last into the next
        // test.
        App::install(nullptr);
        catalogueListCaches().clear();
        catalogueStore().reset();
        StoresTest::TearDown();
    }
};

} // namespace

TEST_F(PlaylistServiceOf, FindsTheServiceOfTheRootsChannelsHolder)
{
    QObject screen;
    EXPECT_EQ(playlistServiceOf(&screen), nullptr);

    App app;
    App::install(&app);
    EXPECT_EQ(playlistServiceOf(&screen), nullptr);

    PlaylistService service;
    RecordingPlaylistData playlistData;
    ChannelsHolder holder(service, playlistData);
    QObject root;
    // The property holds a plain QObject pointer, not one of the holder's own type.
    root.setProperty("channels", QVariant::fromValue<QObject *>(&holder));
    app.setRoot(&root);
    EXPECT_EQ(playlistServiceOf(&screen), &service);
}
