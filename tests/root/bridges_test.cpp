#include "base/workers.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "catalogue/writer.h"
#include "library/channels_holder.h"
#include "library/controlled_categories.h"
#include "root/bridges.h"
#include "shell/localization.h"
#include "sources/playlist_registry.h"
#include "support/async.h"
#include "support/http_test_server.h"
#include "support/recording_playlist_data.h"
#include "support/stores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::runTask;

namespace {

Playlist playlist(const QString &id, const QString &name)
{
    return Playlist{id, name, PlaylistSourceType::m3u, std::nullopt, 0, std::nullopt};
}

class Bridges : public telvora::test::StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueFolderInit();
    }
    void TearDown() override
    {
        clearControlledCategoryCache();
        setCurrentLanguageCode(std::nullopt);
        PlaylistRegistry::resetCachesForTests();
        StoresTest::TearDown();
    }
};

} // namespace

TEST_F(Bridges, StorageStartUpAnswersFromTheRegistryAndTheLibrary)
{
    RegistryCatalogueStartup startup;
    PlaylistRegistry::savePlaylists({playlist(QStringLiteral("1"), QStringLiteral("A")),
                                     playlist(QStringLiteral("2"), QStringLiteral("B"))});
    PlaylistRegistry::setOnlyActive(QStringLiteral("2"));
    EXPECT_EQ(startup.knownCatalogueKeys(), QStringList({"1", "2"}));
    EXPECT_EQ(startup.activeCatalogueKey(), QStringLiteral("2"));
    PlaylistRegistry::saveActiveIds({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(startup.knownCatalogueKeys(), QStringList({"1", "2", "mix"}));
    EXPECT_EQ(startup.activeCatalogueKey(), QStringLiteral("mix"));
    // No playlist stored: the keys are known, and there are none.
    PlaylistRegistry::savePlaylists({});
    EXPECT_EQ(startup.knownCatalogueKeys(), QStringList());

    // The cached controlled set goes: the next read takes the stored one.
    saveControlledCategories(CatalogueKind::live, QStringLiteral("1"), OrderedTextSet::fromList({QStringLiteral("A")}));
    prefs.remove(controlledCategoriesKey(CatalogueKind::live, QStringLiteral("1")));
    ASSERT_FALSE(controlledCategoriesOf(CatalogueKind::live, QStringLiteral("1"))->isEmpty());
    startup.clearControlledCategories();
    EXPECT_TRUE(controlledCategoriesOf(CatalogueKind::live, QStringLiteral("1"))->isEmpty());
}

TEST_F(Bridges, RemovalDropsEveryLibraryKeyOfThePlaylistOnly)
{
    const QString gone = QStringLiteral("111"), kept = QStringLiteral("222");
    PlaylistRegistry::savePlaylists({playlist(gone, QStringLiteral("Gone")), playlist(kept, QStringLiteral("Kept"))});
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
    // A controlled set in memory, which must not outlive the playlist.
    saveControlledCategories(CatalogueKind::movies, gone, OrderedTextSet::fromList({QStringLiteral("Drama")}));
    const QString seriesLastBefore = *prefs.getString(QStringLiteral("series_last"));

    LibraryPlaylistData library;
    EXPECT_EQ(runTask(PlaylistRegistry::removePlaylist(gone, library)), kept);

    for (const QString &prefix : perPlaylist) {
        EXPECT_FALSE(prefs.containsKey(prefix + gone)) << prefix.toStdString();
        EXPECT_TRUE(prefs.containsKey(prefix + kept)) << prefix.toStdString();
    }
    EXPECT_TRUE(controlledCategoriesOf(CatalogueKind::movies, gone)->isEmpty());
    const QJsonObject progress = QJsonDocument::fromJson(prefs.getString(QStringLiteral("series_progress"))->toUtf8()).object();
    EXPECT_EQ(progress.keys(), QStringList({"1110:9", "222:5"}));
    EXPECT_EQ(*prefs.getString(QStringLiteral("series_last")), seriesLastBefore);
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("favorite_channel_urls")));
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("recent_channel_urls")));

    // The last one: channel favourites and recents gone.
    EXPECT_EQ(runTask(PlaylistRegistry::removePlaylist(kept, library)), std::nullopt);
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("favorite_channel_urls")));
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("recent_channel_urls")));
}

TEST_F(Bridges, SourceTextsFollowTheInterfaceLanguage)
{
    ShellSourceLanguage language;
    const std::pair<const char *, const char *> cases[] = {{"en", "Unnamed"}, {"fr", "Sans nom"}};
    for (const auto &[code, name] : cases) {
        setCurrentLanguageCode(QString::fromLatin1(code));
        EXPECT_EQ(defaultItemName(&language), QString::fromUtf8(name)) << code;
    }
}

TEST_F(Bridges, TheRefreshAfterTheStartRunsOnTheProgramsOwnScheduler)
{
    openCatalogueDatabase(catalogueFolderPath());
    int count = 2;
    telvora::test::HttpTestServer server;
    server.routeBy("GET", "/list.m3u", [&count](const telvora::test::HttpRequestRecord &) {
        QByteArray body = "#EXTM3U\n";
        for (int i = 0; i < count; ++i)
            body += "#EXTINF:-1 group-title=\"G\",C" + QByteArray::number(i) + "\nhttp://h/" + QByteArray::number(i) +
                    ".ts\n";
        return telvora::test::HttpAnswer::bytes(body, "audio/x-mpegurl");
    });
    PlaylistService service;
    telvora::test::RecordingPlaylistData playlistData;
    {
        ChannelsHolder holder(service, playlistData);
        runTask(holder.addM3uPlaylist(server.url("/list.m3u").toString(), QStringLiteral("A")));
        ASSERT_EQ(holder.state().channels->length(), 2);

        // No manual scheduler: the one the program runs on. The gate keeps no handle of its own.
        count = 3;
        HolderStartupCatalogue startup(holder);
        startup.ensureLoadedLater(10);
        EXPECT_TRUE(telvora::test::pumpUntil([&] { return holder.state().channels->length() == 3; }, 10'000));
        EXPECT_EQ(holder.state().playlists->front().channelCount, 3);
    }
    catalogueListCaches().clear();
    catalogueStore().reset();
}

// The purge at start-up takes the stored playlists for the known ones: when the preference file
// did not read whole, the catalogues of playlists it may have held stay.
TEST_F(Bridges, AStartOnAPreferenceFileThatDidNotReadWholePurgesNoCatalogue)
{
    const QString file = path(QStringLiteral("support/preferences.json"));
    const QByteArray sound = FilePreferenceStore::encode(
        {{QStringLiteral("playlists"),
          QString::fromUtf8(QJsonDocument(QJsonArray{playlist(QStringLiteral("200"), QStringLiteral("B")).toJson()})
                                .toJson(QJsonDocument::Compact))},
         {QStringLiteral("language_code"), QStringLiteral("fr")}});
    struct Case {
        const char *name;
        QByteArray bytes;
        PreferenceLoad load;
        QStringList owners;
    };
    const Case cases[] = {
        {"sound: only 200 is known", sound, PreferenceLoad::whole, {QStringLiteral("200")}},
        {"cut short", sound.left(sound.size() / 2), PreferenceLoad::setAside,
         {QStringLiteral("100"), QStringLiteral("200")}},
        {"its playlists damaged",
         R"({"playlists": {"type": "text", "value": 5}, "language_code": {"type": "text", "value": "fr"}})",
         PreferenceLoad::entriesDropped, {QStringLiteral("100"), QStringLiteral("200")}},
    };
    const auto owners = [] {
        const QSet<QString> set = catalogueOwnersInDatabase();
        QStringList list(set.cbegin(), set.cend());
        list.sort();
        return list;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        catalogueFolderInit();
        openCatalogueDatabase(catalogueFolderPath());
        for (const QString &id : {QStringLiteral("100"), QStringLiteral("200")}) {
            std::vector<CatalogueRecord> rows;
            for (int i = 0; i < 3; ++i)
                rows.push_back(std::make_shared<const Channel>(
                    QStringLiteral("C%1").arg(i), QStringLiteral("http://h/%1/%2").arg(id).arg(i), std::nullopt,
                    QStringLiteral("G")));
            writeCatalogueItems(CatalogueTarget::forChannels(id), rows);
        }
        catalogueStore().reset();
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();

        PlaylistRegistry::resetCachesForTests();
        FilePreferenceStore stored(file);
        ASSERT_EQ(stored.load(), c.load);
        installPreferences(&stored);
        RegistryCatalogueStartup startup;
        runTask(openCatalogueStorage(startup));
        // Give a purge, if one were started, the time to run.
        runTask([]() -> QCoro::Task<> {
            QFuture<void> none = deletePlaylistCatalogues({});
            co_await none;
        }());
        telvora::test::pumpUntil([] { return false; }, 100);
        EXPECT_TRUE(telvora::test::pumpUntil([&] { return owners() == c.owners; })) << owners().join(',').toStdString();

        installPreferences(&prefs);
        catalogueListCaches().clear();
        catalogueStore().reset();
        QFile::remove(file);
        QFile::remove(stored.setAsidePath());
    }
}

namespace {

// Runs the workers' tasks and the continuations they start until none is left: a purge that the
// start-up began without waiting has then ended.
void settleWorkers()
{
    do {
        workerPool().waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    } while (workerPool().activeThreadCount() > 0);
}

QStringList storedChannelNames(const QString &playlist)
{
    const CatalogueListPtr<Channel> list = openCatalogueList(channelTableSpec(), playlist);
    QStringList names;
    for (qsizetype i = 0; i < list->length(); ++i)
        names << list->at(i)->name();
    return names;
}

// A new catalogue holding the playlist's channels C0, C1 and C2, closed again as at a start.
void storeThreeChannels(const QString &playlist)
{
    catalogueFolderInit();
    openCatalogueDatabase(catalogueFolderPath());
    std::vector<CatalogueRecord> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(std::make_shared<const Channel>(QStringLiteral("C%1").arg(i), QStringLiteral("http://h/%1").arg(i),
                                                       std::nullopt, QStringLiteral("G")));
    writeCatalogueItems(CatalogueTarget::forChannels(playlist), rows);
    catalogueStore().reset();
}

// The file holding exactly these bytes, its folder made first.
void writeWhole(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// The storage start-up of a start, its purge included, run to its end.
void startStorage()
{
    RegistryCatalogueStartup startup;
    runTask(openCatalogueStorage(startup));
    settleWorkers();
}

} // namespace

// One byte that is not UTF-8 in a playlist's name: the playlist reads with that letter replaced,
// so an ordinary change of a setting keeps it in the file, and the next start keeps its catalogue.
TEST_F(Bridges, APlaylistNameWithAByteThatIsNotUtf8KeepsThePlaylistAndItsCatalogueAcrossARestart)
{
    const QString file = path(QStringLiteral("support/preferences.json"));
    const QString id = QStringLiteral("200");
    storeThreeChannels(id);
    QByteArray bytes = FilePreferenceStore::encode(
        {{QStringLiteral("playlists"),
          QString::fromUtf8(QJsonDocument(QJsonArray{playlist(id, QStringLiteral("Caf@ Sport")).toJson()})
                                .toJson(QJsonDocument::Compact))},
         {QStringLiteral("language_code"), QStringLiteral("fr")}});
    ASSERT_EQ(bytes.count("Caf@"), 1);
    bytes.replace("Caf@", "Caf\xe9");
    writeWhole(file, bytes);

    for (const char *language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        PlaylistRegistry::resetCachesForTests();
        FilePreferenceStore stored(file);
        EXPECT_EQ(stored.load(), PreferenceLoad::whole);
        installPreferences(&stored);
        const auto restore = qScopeGuard([&] {
            installPreferences(&prefs);
            catalogueListCaches().clear();
            catalogueStore().reset();
        });
        startStorage();

        const QList<Playlist> playlists = PlaylistRegistry::loadPlaylists();
        EXPECT_EQ(playlists.size(), 1);
        for (const Playlist &p : playlists) {
            EXPECT_EQ(p.id, id);
            EXPECT_EQ(p.name, QStringLiteral("Caf\uFFFD Sport"));
        }
        EXPECT_EQ(storedChannelNames(id), QStringList({"C0", "C1", "C2"}));
        // An ordinary change of a setting writes the file again before the next start.
        EXPECT_TRUE(stored.setString(QStringLiteral("language_code"), QString::fromLatin1(language)));
    }
}

// One byte that is not UTF-8 in a playlist's id: read with a replaced letter, the id would match
// neither its catalogue nor its login. The playlists are set aside as a damaged entry: the file
// as read is kept beside it, and starts over it purge nothing and keep the login where it was.
TEST_F(Bridges, APlaylistIdWithAByteThatIsNotUtf8SetsThePlaylistsAsideAndKeepsTheirCatalogueAndLogin)
{
    const QString file = path(QStringLiteral("support/preferences.json"));
    const QString id = QStringLiteral("1797061350922850");
    storeThreeChannels(id);
    const XtreamCredentials login{QStringLiteral("http://panel.example"), QStringLiteral("ana"), QStringLiteral("pw")};
    runTask(PlaylistRegistry::saveCredentials(id, login));
    QByteArray bytes = FilePreferenceStore::encode(
        {{QStringLiteral("playlists"),
          QString::fromUtf8(
              QJsonDocument(QJsonArray{Playlist{id, QStringLiteral("Sport"), PlaylistSourceType::xtream, std::nullopt, 3,
                                                std::nullopt}
                                           .toJson()})
                  .toJson(QJsonDocument::Compact))},
         {QStringLiteral("active_playlist_ids"), QStringList{id}},
         {QStringLiteral("language_code"), QStringLiteral("fr")}});
    // The id in the playlists' text only: the active ids stay sound.
    const QByteArray quotedId = "\\\"" + id.toLatin1() + "\\\"";
    ASSERT_EQ(bytes.count(quotedId), 1);
    bytes.replace(quotedId, "\\\"1797\xff" "61350922850\\\"");
    writeWhole(file, bytes);

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        PlaylistRegistry::resetCachesForTests();
        FilePreferenceStore stored(file);
        installPreferences(&stored);
        const auto restore = qScopeGuard([&] {
            installPreferences(&prefs);
            catalogueListCaches().clear();
            catalogueStore().reset();
        });
        startStorage();

        // No playlist under an id that matches nothing; the rest of the file reads.
        EXPECT_EQ(PlaylistRegistry::loadPlaylists().size(), 0);
        EXPECT_EQ(stored.getString(QStringLiteral("language_code")), QStringLiteral("fr"));
        EXPECT_EQ(storedChannelNames(id), QStringList({"C0", "C1", "C2"}));
        EXPECT_EQ(PlaylistRegistry::credentialsOf(id), login);
        ASSERT_FALSE(stored.setAsidePath().isEmpty());
        QFile aside(stored.setAsidePath());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
    }
}
