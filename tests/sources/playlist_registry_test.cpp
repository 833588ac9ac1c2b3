#include "base/preferences.h"
#include "catalogue/records.h"
#include "catalogue/storage.h"
#include "base/secure_store.h"
#include "sources/playlist_registry.h"
#include "support/async.h"
#include "support/stores.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

namespace {

Playlist playlist(const QString &id, const QString &name, PlaylistSourceType type = PlaylistSourceType::m3u)
{
    return Playlist{id, name, type, std::nullopt, 0, std::nullopt};
}

class RegistryTest : public telvora::test::StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueFolderInit();
    }
    void TearDown() override
    {
        playlistRemovalHooks() = {};
        StoresTest::TearDown();
    }

};

} // namespace

TEST_F(RegistryTest, NameTakenIgnoresCaseAndSurroundingBlanks)
{
    PlaylistRegistry::savePlaylists({playlist(QStringLiteral("1"), QStringLiteral("Sports HD"))});
    const std::pair<const char *, bool> cases[] = {
        {"Sports HD", true}, {"  sports hd\t", true}, {"SPORTS HD", true}, {"Sports HD2", false}, {"Sports", false},
    };
    for (const auto &[name, taken] : cases)
        EXPECT_EQ(PlaylistRegistry::isNameTaken(QString::fromUtf8(name)), taken) << name;
    EXPECT_THROW(PlaylistRegistry::ensureNameFree(QStringLiteral(" sports HD ")), PlaylistNameTakenError);
    EXPECT_NO_THROW(PlaylistRegistry::ensureNameFree(QStringLiteral("Films")));
}

TEST_F(RegistryTest, ActiveIdsMergeTheOlderKeyInStoredOrder)
{
    EXPECT_TRUE(PlaylistRegistry::activePlaylistIds().isEmpty());
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), std::nullopt);

    const QString a = QStringLiteral("100"), b = QStringLiteral("200");
    PlaylistRegistry::savePlaylists({playlist(b, QStringLiteral("B")), playlist(a, QStringLiteral("A"))});

    prefs.setStringList(QStringLiteral("active_playlist_ids"), {QStringLiteral("999")});
    EXPECT_EQ(PlaylistRegistry::activePlaylistIds(), QStringList{b}); // only deleted ids: the first one
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), b);

    prefs.setStringList(QStringLiteral("active_playlist_ids"), {a});
    prefs.setString(QStringLiteral("active_playlist_id"), b);
    EXPECT_EQ(PlaylistRegistry::activePlaylistIds(), QStringList({b, a}));
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), QStringLiteral("mix"));

    PlaylistRegistry::saveActiveIds({a, QStringLiteral("999")});
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("active_playlist_id")));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("active_playlist_ids")), QStringList{a});
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), a);
}

TEST_F(RegistryTest, DamagedStoredValuesAreSkipped)
{
    prefs.setString(QStringLiteral("playlists"),
                    QStringLiteral(R"([{"id":"1","name":"Good"},{"id":2,"name":"Bad"},"junk",{"id":"3","name":"Also good"}])"));
    const QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
    ASSERT_EQ(playlists.size(), 2);
    EXPECT_EQ(playlists[0].name, QStringLiteral("Good"));
    EXPECT_EQ(playlists[1].name, QStringLiteral("Also good"));

    prefs.setString(QStringLiteral("playlists"), QStringLiteral("{not json"));
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());

    secureStoreCache().set(PlaylistRegistry::credentialsKey(QStringLiteral("1")), QStringLiteral("{\"host\": 5}"));
    EXPECT_EQ(PlaylistRegistry::credentialsOf(QStringLiteral("1")), std::nullopt);
}

TEST_F(RegistryTest, CredentialsRoundTripThroughTheSecureStore)
{
    const XtreamCredentials login{QStringLiteral(" panel.tv:80/ "), QStringLiteral("bob"), QStringLiteral("a+b&c")};
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("7"), login));
    EXPECT_EQ(PlaylistRegistry::credentialsOf(QStringLiteral("7")), login);
    ASSERT_TRUE(keyring->blob.has_value());
    EXPECT_TRUE(decodeSecureBlob(*keyring->blob).contains(QStringLiteral("xtream_credentials_7")));
}

TEST_F(RegistryTest, RemovalDropsEveryKeyAndFileOfThePlaylistOnly)
{
    const QString gone = QStringLiteral("111"), kept = QStringLiteral("222");
    PlaylistRegistry::savePlaylists({playlist(gone, QStringLiteral("Gone"), PlaylistSourceType::xtream),
                                     playlist(kept, QStringLiteral("Kept"))});
    PlaylistRegistry::setOnlyActive(gone);

    const QStringList perPlaylist = {
        "category_order_", "movie_category_order_", "series_category_order_",
        "category_usage_live_", "category_usage_movies_", "category_usage_series_",
        "item_usage_live_", "item_usage_movies_", "item_usage_series_",
        "favorite_movies_", "favorite_series_", "recent_movies_", "recent_series_",
        "parental_controlled_live_", "parental_controlled_movies_", "parental_controlled_series_",
    };
    for (const QString &prefix : perPlaylist) {
        prefs.setString(prefix + gone, QStringLiteral("x"));
        prefs.setString(prefix + kept, QStringLiteral("x"));
    }
    prefs.setString(QStringLiteral("series_progress"),
                    QStringLiteral(R"({"111:5":{"pos":1},"222:5":{"pos":2},"1110:9":{"pos":3}})"));
    prefs.setString(QStringLiteral("series_last"), QStringLiteral(R"({"222:5":"e1"})"));
    prefs.setStringList(QStringLiteral("favorite_channel_urls"), {QStringLiteral("u")});
    prefs.setStringList(QStringLiteral("recent_channel_urls"), {QStringLiteral("u")});
    runTask(PlaylistRegistry::saveCredentials(gone, {QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p")}));
    runTask(PlaylistRegistry::saveCredentials(kept, {QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p")}));

    const QString folder = QFileInfo(legacyCatalogueFile(QStringLiteral("x"))).absolutePath();
    QDir().mkpath(folder);
    for (const QString &kind : {QStringLiteral("channels_"), QStringLiteral("movies_"), QStringLiteral("series_")}) {
        for (const QString &id : {gone, kept}) {
            QFile f(legacyCatalogueFile(kind + id));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QStringList dropped;
    playlistRemovalHooks().dropChannelList = [&](const QString &id) { dropped << QStringLiteral("channels:") + id; };
    playlistRemovalHooks().dropFilmList = [&](const QString &id) { dropped << QStringLiteral("films:") + id; };
    playlistRemovalHooks().dropSeriesList = [&](const QString &id) { dropped << QStringLiteral("series:") + id; };
    playlistRemovalHooks().dropControlledCategories = [&](const QString &key) { dropped << key; };
    const QString seriesLastBefore = *prefs.getString(QStringLiteral("series_last"));

    const std::optional<QString> key = runTask(PlaylistRegistry::removePlaylist(gone));

    EXPECT_EQ(key, kept); // the remaining playlist became active
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().size(), 1);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("active_playlist_ids")), QStringList{kept});
    for (const QString &prefix : perPlaylist) {
        EXPECT_FALSE(prefs.containsKey(prefix + gone)) << prefix.toStdString();
        EXPECT_TRUE(prefs.containsKey(prefix + kept)) << prefix.toStdString();
    }
    const QJsonObject progress = QJsonDocument::fromJson(prefs.getString(QStringLiteral("series_progress"))->toUtf8()).object();
    EXPECT_EQ(progress.keys(), QStringList({"1110:9", "222:5"}));
    EXPECT_EQ(*prefs.getString(QStringLiteral("series_last")), seriesLastBefore);
    for (const QString &kind : {QStringLiteral("channels_"), QStringLiteral("movies_"), QStringLiteral("series_")}) {
        EXPECT_FALSE(QFile::exists(legacyCatalogueFile(kind + gone)));
        EXPECT_TRUE(QFile::exists(legacyCatalogueFile(kind + kept)));
    }
    EXPECT_EQ(PlaylistRegistry::credentialsOf(gone), std::nullopt);
    EXPECT_TRUE(PlaylistRegistry::credentialsOf(kept).has_value());
    EXPECT_FALSE(decodeSecureBlob(*keyring->blob).contains(PlaylistRegistry::credentialsKey(gone)));
    EXPECT_EQ(dropped, QStringList({"channels:111", "films:111", "series:111", "parental_controlled_live_111",
                                    "parental_controlled_movies_111", "parental_controlled_series_111"}));
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("favorite_channel_urls")));
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("recent_channel_urls")));

    // The last one: nothing active, channel favourites and recents gone.
    EXPECT_EQ(runTask(PlaylistRegistry::removePlaylist(kept)), std::nullopt);
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
    EXPECT_EQ(prefs.getStringList(QStringLiteral("active_playlist_ids")), QStringList());
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("favorite_channel_urls")));
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("recent_channel_urls")));
}

TEST_F(RegistryTest, ChannelOfAnXtreamPlaylist)
{
    PlaylistRegistry::savePlaylists({playlist(QStringLiteral("1"), QStringLiteral("M3U")),
                                     playlist(QStringLiteral("2"), QStringLiteral("Panel"), PlaylistSourceType::xtream)});
    PlaylistRegistry::setOnlyActive(QStringLiteral("2"));
    const Channel live(QStringLiteral("N"), QStringLiteral("http://p/live/u/p/42.ts"));
    const Channel plain(QStringLiteral("N"), QStringLiteral("http://p/stream.ts"));
    EXPECT_TRUE(PlaylistRegistry::isXtreamChannel(live));
    EXPECT_FALSE(PlaylistRegistry::isXtreamChannel(plain));
    PlaylistRegistry::setOnlyActive(QStringLiteral("1"));
    EXPECT_FALSE(PlaylistRegistry::isXtreamChannel(live));
}
