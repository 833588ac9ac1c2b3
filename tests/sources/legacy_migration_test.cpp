/*
 * Writes the settings of the older single playlist into the preferences and the secure store, runs
 * migrateLegacyPlaylist and reads back the registry, the catalogue and the old keys. A migration
 * turns them into one active playlist with its channels stored under the new id, then removes the
 * old keys. It does this only while the registry holds no playlist, so the registry's caches have
 * to be reset before each run or an earlier playlist would stop it.
 */
#include "base/preferences.h"
#include "catalogue/catalogue_store.h"
#include "base/secure_store.h"
#include "sources/legacy_migration.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "support/async.h"
#include "support/stores.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

namespace {

// Builds the older channel cache: a list of objects with their optional fields null. The groups
// repeat every seven, so channel 8 is in "Group 1" again.
QString channelsJson(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        array.append(QJsonObject{{"name", QStringLiteral("Channel %1").arg(i)},
                                 {"url", QStringLiteral("http://h/%1.ts").arg(i)},
                                 {"logoUrl", QJsonValue::Null},
                                 {"groupTitle", QStringLiteral("Group %1").arg(i % 7)},
                                 {"epgStreamId", QJsonValue::Null},
                                 {"epgChannelId", QJsonValue::Null}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Gives each test empty stores, a fresh registry cache and a catalogue database in the test's own
// folder.
class MigrationTest : public telvora::test::StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        // The registry's caches are static and outlive a test, so without this the playlists of
        // the test before would still be seen.
        PlaylistRegistry::resetCachesForTests();
        openCatalogueDatabase(path(QStringLiteral("catalogue")));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the catalogue is let go before the base takes down what lies
        // under it.
        catalogueStore().reset();
        StoresTest::TearDown();
    }

    // Reads the count recorded for the catalogue, not the channel rows. The result is -1 when the
    // playlist has no such record, which differs from a stored but empty catalogue with 0.
    qint64 storedChannels(const QString &playlist)
    {
        return catalogueStore()
            .uiConnection()
            ->queryInteger(QStringLiteral("SELECT count FROM catalogues WHERE playlist = ? AND kind = 'channels'"),
                           {playlist})
            .value_or(-1);
    }

    PlaylistService service;
};

// The keys that must be gone after a migration. The login isn't among them, as it lives in the
// secure store and is checked there.
const QStringList kLegacyKeys = {"playlist_source_type", "playlist_channels_cache", "playlist_name", "playlist_m3u_url"};

} // namespace

TEST_F(MigrationTest, XtreamPlaylistWithItsLoginBecomesTheOnlyActivePlaylist)
{
    prefs.setString(QStringLiteral("playlist_source_type"), QStringLiteral("xtream"));
    prefs.setString(QStringLiteral("playlist_channels_cache"), channelsJson(3));
    const QString login = QStringLiteral(R"({"host":"panel.tv","username":"bob","password":"pw"})");
    secureStoreCache().set(QStringLiteral("xtream_credentials"), login);

    runTask(migrateLegacyPlaylist(service));

    const QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
    ASSERT_EQ(playlists.size(), 1);
    const Playlist &p = playlists.first();
    EXPECT_EQ(p.type, PlaylistSourceType::xtream);
    // No name was stored, so the default is used.
    EXPECT_EQ(p.name, QStringLiteral("Playlist"));
    EXPECT_EQ(p.channelCount, 3);
    EXPECT_FALSE(p.m3uUrl.has_value());
    // The id is made during the migration, so everything stored under it is looked up through
    // p.id.
    EXPECT_EQ(PlaylistRegistry::activePlaylistIds(), QStringList{p.id});
    EXPECT_EQ(secureStoreCache().get(PlaylistRegistry::credentialsKey(p.id)), login);
    EXPECT_FALSE(secureStoreCache().contains(QStringLiteral("xtream_credentials")));
    // The keyring's own blob is checked besides the cache: a login removed from memory alone would
    // be back at the next start.
    ASSERT_TRUE(keyring->blob.has_value());
    EXPECT_FALSE(decodeSecureBlob(*keyring->blob).contains(QStringLiteral("xtream_credentials")));
    EXPECT_EQ(storedChannels(p.id), 3);
    for (const QString &key : kLegacyKeys)
        EXPECT_FALSE(prefs.containsKey(key)) << key.toStdString();
}

TEST_F(MigrationTest, LargeM3uCacheIsWrittenInAWorker)
{
    prefs.setString(QStringLiteral("playlist_source_type"), QStringLiteral("m3u"));
    // 600 channels, against 3 in the test above. The checks look at the outcome, which must be the
    // same however the channels are written.
    prefs.setString(QStringLiteral("playlist_channels_cache"), channelsJson(600));
    prefs.setString(QStringLiteral("playlist_name"), QStringLiteral("  My list "));
    prefs.setString(QStringLiteral("playlist_m3u_url"), QStringLiteral("http://h/list.m3u"));

    runTask(migrateLegacyPlaylist(service));

    const QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
    ASSERT_EQ(playlists.size(), 1);
    EXPECT_EQ(playlists[0].name, QStringLiteral("  My list ")); // kept exactly as stored
    EXPECT_EQ(playlists[0].m3uUrl, QStringLiteral("http://h/list.m3u"));
    EXPECT_EQ(playlists[0].channelCount, 600);
    EXPECT_EQ(storedChannels(playlists[0].id), 600);
}

TEST_F(MigrationTest, StoredPlaylistsLeaveTheOlderKeysAlone)
{
    // One playlist in the registry is enough to make the migration do nothing, even with older
    // keys present.
    PlaylistRegistry::savePlaylists({Playlist{QStringLiteral("1"), QStringLiteral("A"), PlaylistSourceType::m3u,
                                              std::nullopt, 0, std::nullopt}});
    prefs.setString(QStringLiteral("playlist_source_type"), QStringLiteral("m3u"));
    prefs.setString(QStringLiteral("playlist_name"), QStringLiteral("Old"));

    runTask(migrateLegacyPlaylist(service));

    EXPECT_EQ(PlaylistRegistry::loadPlaylists().size(), 1);
    // The old keys must stay untouched, not merely go unused.
    EXPECT_EQ(prefs.getString(QStringLiteral("playlist_name")), QStringLiteral("Old"));
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("playlist_source_type")));
}

TEST_F(MigrationTest, UnknownTypeAndDamagedCacheStillMigrate)
{
    // Text that isn't JSON and an object in place of a list both give no channels. In the third,
    // the entry with a number for a name and no address and the plain string are dropped, leaving
    // 1.
    const std::pair<const char *, qint64> caches[] = {
        {"{not json", 0},
        {R"({"name":"x"})", 0},
        {R"([{"name":"ok","url":"http://h/1"}, {"name": 5}, "junk"])", 1},
    };
    for (const auto &[cache, expected] : caches) {
        SCOPED_TRACE(cache);
        // Each round starts from nothing. The playlist of the round before has to leave both the
        // preferences and the registry's cache, or the migration would stop at once.
        prefs.clear();
        PlaylistRegistry::resetCachesForTests();
        prefs.setString(QStringLiteral("playlist_source_type"), QStringLiteral("satellite"));
        prefs.setString(QStringLiteral("playlist_channels_cache"), QString::fromUtf8(cache));

        runTask(migrateLegacyPlaylist(service));

        const QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
        ASSERT_EQ(playlists.size(), 1);
        // A source type the program doesn't know becomes m3u, so the playlist isn't lost.
        EXPECT_EQ(playlists[0].type, PlaylistSourceType::m3u);
        EXPECT_EQ(playlists[0].channelCount, expected);
        EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), playlists[0].id);
        EXPECT_FALSE(prefs.containsKey(QStringLiteral("playlist_channels_cache")));
    }
}

TEST_F(MigrationTest, NothingToMigrate)
{
    runTask(migrateLegacyPlaylist(service));
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
    // With nothing to move, the migration must not write even an empty list or a marker.
    EXPECT_TRUE(prefs.keys().isEmpty());
}
