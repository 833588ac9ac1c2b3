/*
 * Runs the playlist service end to end against a local HTTP server, test preferences and a real
 * catalogue database. A test sets the server's answers, starts an add or refresh, and then
 * compares the returned list with the stored playlists, the table rows and the cached list. Gates
 * hold an answer back so that a second refresh, a removal or the end of the service can fall in
 * the middle of a download. The last tests call the storing, dropping and opening steps directly,
 * without a download. Preferences and list caches are shared by the whole process, so the fixture
 * resets them around each test.
 */
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/catalogue_store.h"
#include "sources/playlist_registry.h"
#include "sources/playlist_service.h"
#include "source_test_support.h"
#include "support/pending_task.h"
#include "support/recording_playlist_data.h"
#include "support/stores.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Builds a playlist whose groups repeat every three entries: a count of 4 gives G0, G1, G2, G0.
// The prefix goes into both names and addresses, which keeps the channels of two playlists
// distinct.
QByteArray m3uBody(int count, const QByteArray &prefix = "Ch")
{
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        body += "#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 3) + "\"," + prefix + QByteArray::number(i) +
                "\nhttp://h/" + prefix + QByteArray::number(i) + ".ts\n";
    return body;
}

class PlaylistServiceTest : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueListCaches().clear();
        catalogueFolderInit();
        // Needs catalogueFolderInit first, as it opens the database in the folder prepared there.
        openCatalogueDatabase(catalogueFolderPath());
        service.m3uLimits.receiveTimeoutMs = 5'000;
        service.accountInfoLimitMs = 2'000;
    }
    void TearDown() override
    {
        // Undoes the setup in reverse: the cached lists go before the store, and the store before
        // the base fixture's own teardown.
        catalogueListCaches().clear();
        catalogueStore().reset();
        StoresTest::TearDown();
    }

    // Usable only while the store is open, that is between SetUp and TearDown, because the
    // connection is dereferenced unchecked.
    DbConnection &db() { return *catalogueStore().uiConnection(); }
    // Gives -1 when the query yields no value, so a failed query cannot pass for a playlist
    // without rows.
    qint64 channelRows(const QString &playlist)
    {
        return db().queryInteger(QStringLiteral("SELECT count(*) FROM channels WHERE playlist = ?"), {playlist})
            .value_or(-1);
    }
    qint64 catalogueRows(const QString &playlist)
    {
        return db().queryInteger(QStringLiteral("SELECT count(*) FROM catalogues WHERE playlist = ?"), {playlist})
            .value_or(-1);
    }
    QString link(const QByteArray &path) const { return server.url(path).toString(); }
    ChannelListPtr addM3u(const QString &name, const QByteArray &path)
    {
        return runTask(service.addM3uPlaylist([] { return false; }, name, link(path)));
    }
    // "A" at /a.m3u with two channels, active.
    Playlist addTwoChannelPlaylist()
    {
        // The add downloads /a.m3u once. Tests that build on this therefore wait for request
        // number 2 when they want the refresh to have reached the server.
        server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(2)));
        addM3u(QStringLiteral("A"), "/a.m3u");
        return PlaylistRegistry::loadPlaylists().first();
    }
    static SupersededTest never()
    {
        return [] { return false; };
    }

    HttpTestServer server;
    PlaylistService service;
};

TEST_F(PlaylistServiceTest, FirstAddStoresActivatesAndCachesItsList)
{
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(4)));
    // The blanks around the name are deliberate; the stored name is expected without them.
    const ChannelListPtr channels = addM3u(QStringLiteral("  Home "), "/a.m3u");

    const QList<Playlist> stored = PlaylistRegistry::loadPlaylists();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, QStringLiteral("Home"));
    EXPECT_EQ(stored[0].type, PlaylistSourceType::m3u);
    EXPECT_EQ(stored[0].channelCount, 4);
    EXPECT_EQ(stored[0].m3uUrl, link("/a.m3u"));
    EXPECT_EQ(PlaylistRegistry::activePlaylistIds(), QStringList{stored[0].id});
    EXPECT_EQ(channels->length(), 4);
    // The list handed back is the cached one of the active key.
    EXPECT_EQ(cachedChannelList(stored[0].id), channels);
}

TEST_F(PlaylistServiceTest, SecondAddKeepsBothActiveAndLoadsTheMergedList)
{
    // The different prefixes and counts let the merged length show that both lists are in it: 4 +
    // 3 = 7.
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(4, "A")));
    server.route("GET", "/b.m3u", HttpAnswer::bytes(m3uBody(3, "B")));
    addM3u(QStringLiteral("A"), "/a.m3u");
    const ChannelListPtr merged = addM3u(QStringLiteral("B"), "/b.m3u");

    EXPECT_EQ(PlaylistRegistry::activePlaylistIds().size(), 2);
    EXPECT_EQ(PlaylistRegistry::activeCatalogueKey(), QStringLiteral("mix"));
    EXPECT_EQ(merged->length(), 7);
    EXPECT_EQ(cachedChannelList(QStringLiteral("mix")), merged);
}

TEST_F(PlaylistServiceTest, SupersededAddLeavesNoPlaylistAndNoRows)
{
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(5)));
    // The callback reports the add as superseded from the very start, yet the server still sees
    // one request. The add is thus given up after its download has begun, and whatever it had
    // written by then must be gone.
    EXPECT_THROW(runTask(service.addM3uPlaylist([] { return true; }, QStringLiteral("A"), link("/a.m3u"))),
                 PlaylistAddSuperseded);
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
    EXPECT_TRUE(PlaylistRegistry::activePlaylistIds().isEmpty());
    // Counts the whole table, since the id the abandoned add was given is never handed to the
    // test.
    const qint64 leftRows = db().queryInteger(QStringLiteral("SELECT count(*) FROM channels")).value_or(-1);
    const qint64 leftCatalogues = db().queryInteger(QStringLiteral("SELECT count(*) FROM catalogues")).value_or(-1);
    EXPECT_EQ(leftRows, 0);
    EXPECT_EQ(leftCatalogues, 0);
    EXPECT_EQ(server.requests("/a.m3u").size(), 1);
}

TEST_F(PlaylistServiceTest, TakenNameFailsBeforeAnyDownload)
{
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(2)));
    addM3u(QStringLiteral("Home"), "/a.m3u");
    EXPECT_THROW(runTask(service.addM3uPlaylist(never(), QStringLiteral("Home"), link("/a.m3u"))),
                 PlaylistNameTakenError);
    // The single request belongs to the first add; a name check made after the download would
    // raise this to 2.
    EXPECT_EQ(server.requests("/a.m3u").size(), 1);
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().size(), 1);
}

TEST_F(PlaylistServiceTest, FailedImportStoresNothing)
{
    server.route("GET", "/gone.m3u", HttpAnswer::status(404));
    EXPECT_ANY_THROW(runTask(service.addM3uPlaylist(never(), QStringLiteral("A"), link("/gone.m3u"))));
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
}

TEST_F(PlaylistServiceTest, XtreamAddKeepsTheTypedCredentialsAndTheExpiry)
{
    FakePanel panel(server);
    panel.on(QString(), loginAnswer());
    panel.on(QStringLiteral("get_live_categories"), HttpAnswer::json(R"([{"category_id":"1","category_name":"News"}])"));
    // The second stream has no category and must still count, which is why two channels are
    // expected.
    panel.on(QStringLiteral("get_live_streams"),
             HttpAnswer::json(R"([{"stream_id":7,"name":"One","category_id":"1"},{"stream_id":8,"name":"Two"}])"));
    XtreamCredentials credentials = panel.login();
    // Blanks before the host must not hinder the requests, yet the saved login has to equal this
    // untrimmed value.
    credentials.host = QStringLiteral("  ") + credentials.host;

    const ChannelListPtr channels = runTask(service.addXtreamPlaylist(credentials, never(), QStringLiteral("Panel")));
    ASSERT_EQ(PlaylistRegistry::loadPlaylists().size(), 1);
    const Playlist stored = PlaylistRegistry::loadPlaylists().first();
    EXPECT_EQ(stored.type, PlaylistSourceType::xtream);
    EXPECT_FALSE(stored.m3uUrl.has_value());
    EXPECT_EQ(stored.channelCount, 2);
    ASSERT_TRUE(stored.expiry.has_value());
    EXPECT_EQ(PlaylistRegistry::credentialsOf(stored.id), credentials);
    EXPECT_EQ(channels->length(), 2);
}

TEST_F(PlaylistServiceTest, RefusedXtreamLoginFailsWithTheInvalidCredentialsText)
{
    FakePanel panel(server);
    panel.on(QString(), loginAnswer(R"({"auth":0})"));
    // Caught by hand because the text is checked along with the type. FAIL covers the case where
    // nothing is thrown, and an error of another type escapes and fails the test.
    try {
        runTask(service.addXtreamPlaylist(panel.login(), never(), QStringLiteral("Panel")));
        FAIL() << "no error";
    } catch (const InvalidCredentialsError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Xtream credentials."));
    }
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
}

TEST_F(PlaylistServiceTest, ConcurrentRefreshesOfOnePlaylistShareOneDownload)
{
    const Playlist playlist = addTwoChannelPlaylist();
    HttpGate gate;
    // Replaces the answer for the same path with six channels and keeps it back until the gate
    // opens, so the refresh stays under way for as long as the test needs.
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(6)).heldBy(gate));

    PendingTask<std::optional<ChannelListPtr>> first(service.refreshPlaylist(playlist));
    // Waits for the add's request plus this refresh's, so the second call is certain to arrive
    // while the first download is running.
    ASSERT_TRUE(server.waitForRequests("/a.m3u", 2));
    PendingTask<std::optional<ChannelListPtr>> second(service.refreshPlaylist(playlist));
    EXPECT_TRUE(service.isRefreshing(playlist.id));
    gate.release();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());

    EXPECT_EQ(server.requests("/a.m3u").size(), 2); // the add, then one refresh
    ASSERT_TRUE(first.result().has_value());
    EXPECT_EQ((*first.result())->length(), 6);
    // Compares list pointers, so both callers must have been given the very same list and not two
    // equal ones.
    EXPECT_EQ(first.result(), second.result());
    EXPECT_FALSE(service.isRefreshing(playlist.id));
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().first().channelCount, 6);
    // The cached list of the active playlist moved to the new generation.
    EXPECT_EQ(cachedChannelList(playlist.id)->length(), 6);

    // Once ended, a new request downloads again.
    runTask(service.refreshPlaylist(playlist));
    EXPECT_EQ(server.requests("/a.m3u").size(), 3);
}

TEST_F(PlaylistServiceTest, FailedRefreshReachesEveryJoinerAndFrees)
{
    const Playlist playlist = addTwoChannelPlaylist();
    HttpGate gate;
    server.route("GET", "/a.m3u", HttpAnswer::status(500).heldBy(gate));
    // Both refreshes are started before the gate opens, so the second joins the first and receives
    // its error as well.
    PendingTask<std::optional<ChannelListPtr>> first(service.refreshPlaylist(playlist));
    PendingTask<std::optional<ChannelListPtr>> second(service.refreshPlaylist(playlist));
    gate.release();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(second.failed());
    EXPECT_FALSE(service.isRefreshing(playlist.id));
    // Still the count from the add: a failed refresh must leave the stored playlist as it was.
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().first().channelCount, 2);
}

TEST_F(PlaylistServiceTest, PlaylistRemovedDuringItsRefreshLeavesNoRows)
{
    const Playlist playlist = addTwoChannelPlaylist();
    HttpGate gate;
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(3)).heldBy(gate));
    PendingTask<std::optional<ChannelListPtr>> refresh(service.refreshPlaylist(playlist));
    ASSERT_TRUE(server.waitForRequests("/a.m3u", 2));
    RecordingPlaylistData owner;
    // The removal completes while the answer is held back, so the refresh finds its playlist gone
    // when it comes to store the five-line body's channels.
    runTask(PlaylistRegistry::removePlaylist(playlist.id, owner));
    gate.release();
    ASSERT_TRUE(refresh.wait());
    EXPECT_FALSE(refresh.result().has_value());
    // Both tables are checked, because a catalogue entry without channels would be a leftover too.
    EXPECT_EQ(channelRows(playlist.id), 0);
    EXPECT_EQ(catalogueRows(playlist.id), 0);
}

// A service destroyed while its refresh downloads, as at the end of a session whose stores the
// next one replaces: once the held answer comes, the refresh stores nothing in the stores open
// by then (the same playlist id among them) and its waiter ends without a list.
TEST_F(PlaylistServiceTest, ARefreshWhoseServiceWentStoresNothingWhenItsAnswerComes)
{
    const Playlist playlist = addTwoChannelPlaylist();
    HttpGate gate;
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(5)).heldBy(gate));
    // A service of its own, so that it can be destroyed in mid-download while the fixture's
    // service lives on.
    auto gone = std::make_unique<PlaylistService>();
    PendingTask<std::optional<ChannelListPtr>> refresh(gone->refreshPlaylist(playlist));
    ASSERT_TRUE(server.waitForRequests("/a.m3u", 2));
    gone.reset();

    MemoryPreferenceStore next;
    installPreferences(&next);
    PlaylistRegistry::resetCachesForTests();
    catalogueListCaches().clear();
    // Shares the id of the playlist being refreshed but differs in name, link and count. A late
    // write that goes by id alone would hit this record and show up in the comparison below.
    const Playlist nextOwn{playlist.id, QStringLiteral("Next"), PlaylistSourceType::m3u, link("/next.m3u"), 7,
                           std::nullopt};
    PlaylistRegistry::savePlaylists({nextOwn});
    PlaylistRegistry::saveActiveIds({playlist.id});
    // Taken after the new session's own saves, so a higher number later can only come from the
    // late refresh.
    const int writes = next.writes();
    gate.release();
    ASSERT_TRUE(refresh.wait());
    ASSERT_FALSE(refresh.failed());
    EXPECT_FALSE(refresh.result().has_value());
    EXPECT_EQ(next.writes(), writes);
    EXPECT_EQ(PlaylistRegistry::loadPlaylists(), QList<Playlist>{nextOwn});
    EXPECT_FALSE(catalogueListCaches().channels.contains(playlist.id));
    // The fixture's store has to be put back before the local one leaves scope, or the installed
    // pointer would refer to a destroyed object.
    installPreferences(&prefs);
}

TEST_F(PlaylistServiceTest, RefreshWithNothingToDownloadFromGivesNone)
{
    struct Case {
        const char *name;
        Playlist playlist;
    };
    // The count of 9 is there to be kept: a refresh without a source gives no list, and it must
    // not reset the stored record either.
    const Case cases[] = {
        {"xtream without credentials", Playlist{QStringLiteral("11"), QStringLiteral("X"), PlaylistSourceType::xtream,
                                                std::nullopt, 9, std::nullopt}},
        {"m3u without link", Playlist{QStringLiteral("12"), QStringLiteral("M"), PlaylistSourceType::m3u,
                                      std::nullopt, 9, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistRegistry::savePlaylists({c.playlist});
        EXPECT_FALSE(runTask(service.refreshPlaylist(c.playlist)).has_value());
        EXPECT_EQ(PlaylistRegistry::loadPlaylists(), QList<Playlist>{c.playlist});
        EXPECT_FALSE(service.isRefreshing(c.playlist.id));
    }
}

TEST_F(PlaylistServiceTest, RefreshKeepsTheStoredExpiryWhenTheLinkTellsNone)
{
    server.route("GET", "/a.m3u", HttpAnswer::bytes(m3uBody(2)));
    const AccountExpiry kept{QDateTime::fromSecsSinceEpoch(1'900'000'000)};
    // This link has no login in it, so the refresh learns of no expiry. The count starts at 0 and
    // ends at 2, which proves that the record was rewritten while its expiry stayed.
    const Playlist playlist{QStringLiteral("21"), QStringLiteral("A"), PlaylistSourceType::m3u, link("/a.m3u"), 0,
                            kept};
    PlaylistRegistry::savePlaylists({playlist});
    PlaylistRegistry::saveActiveIds({playlist.id});
    ASSERT_TRUE(runTask(service.refreshPlaylist(playlist)).has_value());
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().first().expiry, kept);
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().first().channelCount, 2);
}

TEST_F(PlaylistServiceTest, GetLinkRefreshTakesTheAccountExpiry)
{
    FakePanel panel(server);
    panel.on(QString(), loginAnswer(R"({"auth":1,"exp_date":"1900000000"})"));
    server.route("GET", "/get.php", HttpAnswer::bytes(m3uBody(2)));
    // The link points at the server that also plays the panel, so the login read from it can be
    // used to ask for the account. The playlist remains an M3U one; only its expiry comes from the
    // panel.
    const QString getLink = link("/get.php?username=user&password=pw&type=m3u_plus");
    ASSERT_TRUE(XtreamCredentials::fromGetLink(getLink).has_value());
    const Playlist playlist{QStringLiteral("22"), QStringLiteral("A"), PlaylistSourceType::m3u, getLink, 0,
                            std::nullopt};
    PlaylistRegistry::savePlaylists({playlist});
    ASSERT_TRUE(runTask(service.refreshPlaylist(playlist)).has_value());
    const std::optional<AccountExpiry> expiry = PlaylistRegistry::loadPlaylists().first().expiry;
    ASSERT_TRUE(expiry.has_value());
    EXPECT_EQ(expiry->expiresAt, QDateTime::fromSecsSinceEpoch(1'900'000'000));
}

TEST_F(PlaylistServiceTest, ActiveXtreamPlaylistsInStoredOrder)
{
    const auto playlist = [](const char *id, PlaylistSourceType type) {
        return Playlist{QString::fromLatin1(id), QString::fromLatin1(id), type, std::nullopt, 0, std::nullopt};
    };
    PlaylistRegistry::savePlaylists({playlist("1", PlaylistSourceType::xtream), playlist("2", PlaylistSourceType::m3u),
                                     playlist("3", PlaylistSourceType::xtream), playlist("4", PlaylistSourceType::xtream)});
    // The ids are saved as 4, 2, 1 but come back as 1, 4: stored order decides, 2 drops out as
    // M3U, and 3 is not active.
    PlaylistRegistry::saveActiveIds({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("1")});
    QStringList ids;
    for (const Playlist &p : service.activeXtreamPlaylists())
        ids.append(p.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_TRUE(service.hasActiveXtreamPlaylist());
    PlaylistRegistry::saveActiveIds({QStringLiteral("2")});
    EXPECT_FALSE(service.hasActiveXtreamPlaylist());
}

TEST_F(PlaylistServiceTest, StoreReopensTheCachedListOnlyWhenCachedOrForced)
{
    const std::vector<ChannelPtr> none;
    std::vector<ChannelPtr> two;
    for (int i = 0; i < 2; ++i)
        two.push_back(std::make_shared<Channel>(QStringLiteral("C%1").arg(i), QStringLiteral("http://h/%1").arg(i)));
    runTask(service.storePlaylistChannels(QStringLiteral("31"), two));
    // The rows are written, but a list nobody had cached is not opened by storing alone.
    EXPECT_TRUE(catalogueListCaches().channels.empty());

    // With these flags the empty input does not replace the stored rows, since the list opened
    // from them still has two channels. The last flag puts it in the cache although it was not
    // there before.
    runTask(service.storePlaylistChannels(QStringLiteral("31"), none, true, true));
    ASSERT_TRUE(catalogueListCaches().channels.contains(QStringLiteral("31")));
    EXPECT_EQ(cachedChannelList(QStringLiteral("31"))->length(), 2);

    // Now that 31 is cached, a plain store is enough to swap its list for one with a single
    // channel.
    two.pop_back();
    runTask(service.storePlaylistChannels(QStringLiteral("31"), two));
    EXPECT_EQ(cachedChannelList(QStringLiteral("31"))->length(), 1);
    EXPECT_EQ(channelListForKey(QStringLiteral("31")), cachedChannelList(QStringLiteral("31")));
    // Another id is opened but not cached.
    runTask(service.storePlaylistChannels(QStringLiteral("32"), two));
    // A key that is not cached still gets a list, read from its rows, but looking it up this way
    // must not make it the cached one.
    EXPECT_EQ(channelListForKey(QStringLiteral("32"))->length(), 1);
    EXPECT_FALSE(catalogueListCaches().channels.contains(QStringLiteral("32")));
}

TEST_F(PlaylistServiceTest, DropRemovesCacheRowsAndLegacyFile)
{
    const std::vector<ChannelPtr> one{std::make_shared<Channel>(QStringLiteral("C"), QStringLiteral("http://h/c"))};
    runTask(service.storePlaylistChannels(QStringLiteral("41"), one, false, true));
    const QString file = legacyCatalogueFilePath(QStringLiteral("channels_41"));
    // Written after the rows, so that both old and new storage hold the playlist when it is
    // dropped.
    writeLegacyCatalogueFile(QStringLiteral("channels_41"), QStringLiteral("[]"));
    ASSERT_TRUE(QFile::exists(file));

    // With false only the cached list goes; the row and the file stay. The default further down
    // removes those as well.
    runTask(dropPlaylistChannels(QStringLiteral("41"), false));
    EXPECT_FALSE(catalogueListCaches().channels.contains(QStringLiteral("41")));
    EXPECT_EQ(channelRows(QStringLiteral("41")), 1);
    EXPECT_TRUE(QFile::exists(file));

    runTask(dropPlaylistChannels(QStringLiteral("41")));
    EXPECT_EQ(channelRows(QStringLiteral("41")), 0);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PlaylistServiceTest, OpenChannelListImportsTheLegacyFileOnce)
{
    writeLegacyCatalogueFile(QStringLiteral("channels_51"),
                             QStringLiteral(R"([{"name":"Old","url":"http://h/old","groupTitle":"G"}])"));
    // The first open finds only the file, moves its one channel into the catalogue and deletes the
    // file. The second open must return the same list object, which shows that nothing is imported
    // twice.
    const ChannelListPtr opened = runTask(openChannelList(QStringLiteral("51")));
    EXPECT_EQ(opened->length(), 1);
    EXPECT_EQ(runTask(openChannelList(QStringLiteral("51"))), opened);
    EXPECT_FALSE(QFile::exists(legacyCatalogueFilePath(QStringLiteral("channels_51"))));
    // A second key replaces the single entry.
    runTask(openChannelList(QStringLiteral("52")));
    EXPECT_FALSE(catalogueListCaches().channels.contains(QStringLiteral("51")));
}

} // namespace
