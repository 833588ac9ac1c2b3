/*
 * Drives the channels holder and its state value against a real catalogue database, with playlists
 * downloaded from a local HTTP server. Playlists are stored through the service first;
 * makeHolder() then reads what is stored and records the states published from that moment. Gates
 * hold an HTTP answer so that the state can be checked while a download runs, and releasing them
 * lets the work end. runTask() waits for an operation itself, while pumpUntil() waits for effects
 * that follow later, such as the purge of removed rows. Registry, list caches and catalogue store
 * are shared by the process, so the fixture resets them around the tests.
 */
#include "base/clock.h"
#include "base/platform_services.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "library/category_order.h"
#include "library/channels_holder.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "shell/localization.h"
#include "sources/playlist_registry.h"
#include "sources/source_texts.h"
#include "support/damaged_catalogue.h"
#include "support/http_test_server.h"
#include "support/pending_task.h"
#include "support/recording_playlist_data.h"
#include "support/stores.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace telvora;
using namespace telvora::test;

namespace {

QByteArray m3uBody(int count, const QByteArray &prefix)
{
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        body += "#EXTINF:-1 group-title=\"G\"," + prefix + QByteArray::number(i) + "\nhttp://h/" + prefix +
                QByteArray::number(i) + ".ts\n";
    return body;
}

TEST(ChannelsStateTest, CopyWithRules)
{
    // Each field under test starts with a value, so that a field that was kept can be told from
    // one that was cleared.
    ChannelsState base = ChannelsState::initial();
    base.selectedCategory = QStringLiteral("News");
    base.formError = QStringLiteral("old error");
    base.testedCount = 4;
    base.testError = QStringLiteral("old test");

    struct Case {
        const char *name;
        ChannelsChange change;
        std::optional<QString> selected;
        std::optional<QString> formError;
        std::optional<qint64> tested;
    };
    // An unset field in a change means "keep", so removing a value needs a flag of its own. The
    // form error is the exception: it lasts for one state and is gone from the next copy unless
    // the change names it again.
    const Case cases[] = {
        {"nothing replaced: the form error goes", {}, QStringLiteral("News"), std::nullopt, 4},
        {"form error replaced", {.formError = QStringLiteral("new")}, QStringLiteral("News"), QStringLiteral("new"), 4},
        {"clearSelection wins over a replacement",
         {.selectedCategory = QStringLiteral("Sport"), .clearSelection = true}, std::nullopt, std::nullopt, 4},
        {"clearTest wins over a replacement", {.testedCount = 9, .clearTest = true}, QStringLiteral("News"),
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelsState next = base.copyWith(c.change);
        EXPECT_EQ(next.selectedCategory, c.selected);
        EXPECT_EQ(next.formError, c.formError);
        EXPECT_EQ(next.testedCount, c.tested);
        // The flag drops the count and the error of a link test together, so an old error cannot
        // stay beside a missing count.
        if (c.change.clearTest) {
            EXPECT_FALSE(next.testError.has_value());
        }
        // No case touches the layout, so it must come through each copy unchanged.
        EXPECT_TRUE(next.gridView);
    }
}

TEST(ChannelsStateTest, EqualityIsByContents)
{
    // The lists sit behind shared pointers. A new empty list is another object than the initial
    // one but has the same contents, and comparing pointers would make the holder publish states
    // in which nothing changed.
    const ChannelsState a = ChannelsState::initial();
    ChannelsState b = a.copyWith({.recentUrls = std::make_shared<const QStringList>()});
    EXPECT_EQ(a, b);
    b = a.copyWith({.recentUrls = std::make_shared<const QStringList>(QStringList{QStringLiteral("http://x")})});
    EXPECT_NE(a, b);
}

// Logs the keys whose values each write changed, in order.
class RecordingPreferences : public PreferenceStore {
public:
    QStringList changedKeys;

protected:
    // Compares the map it is given with the one from the call before. Keys changed within one call
    // come out sorted, as QMap iterates that way, so only separate writes reveal the order of the
    // calls. A removed key is not logged.
    bool persist(const QMap<QString, PreferenceValue> &values) override
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!m_persisted.contains(it.key()) || m_persisted.value(it.key()) != it.value())
                changedKeys.append(it.key());
        }
        // The copy is replaced after the loop; done earlier, each value would be compared with
        // itself and nothing would be logged.
        m_persisted = values;
        return true;
    }

private:
    QMap<QString, PreferenceValue> m_persisted;
};

// The texts of the sources follow the interface language, as the root wires them.
class InterfaceLanguage final : public SourceLanguage {
public:
    // The language is looked up at each call, so a test can switch it between two cases and keep
    // the same service and holder.
    bool isFrench() const override { return currentLocalizations().isFrench(); }
};

class ChannelsHolderTest : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        PlaylistRegistry::resetCachesForTests();
        catalogueListCaches().clear();
        catalogueFolderInit();
        openCatalogueDatabase(catalogueFolderPath());
        service.m3uLimits.receiveTimeoutMs = 5'000;
    }
    void TearDown() override
    {
        // The holder goes first, while the store, the caches and the preferences it works with
        // still exist.
        holder.reset();
        setDeviceFlagsForTests(DeviceFlags{});
        setCurrentLanguageCode(std::nullopt);
        catalogueListCaches().clear();
        catalogueStore().reset();
        StoresTest::TearDown();
    }

    // The connection is made after construction, so published holds nothing of what the
    // constructor itself set, but does hold what a load started by it brings later. A second call
    // replaces the holder without emptying published; tests that need a fresh record clear it
    // themselves.
    ChannelsHolder &makeHolder()
    {
        holder = std::make_unique<ChannelsHolder>(service, playlistData);
        QObject::connect(holder.get(), &HolderBase::changed, [this] { published.push_back(holder->state()); });
        return *holder;
    }
    // Stored playlists "a" (2 channels, the only active one) and "b" (3); a holder showing a's list.
    std::pair<QString, QString> twoPlaylistsFirstShown()
    {
        const QString a = storeM3u("/a", 2);
        const QString b = storeM3u("/b", 3);
        // Adding a playlist makes it active, so after two adds both are. The choice is narrowed to
        // "a" before the holder reads it.
        PlaylistRegistry::setOnlyActive(a);
        runTask(makeHolder().reloadChannels()); // the adds left the merged list in the cache
        return {a, b};
    }
    QString link(const QByteArray &path) const { return server.url(path).toString(); }
    // A stored playlist named after its path, with `count` channels.
    QString storeM3u(const QByteArray &path, int count)
    {
        // The leading slash is cut for the channel prefix and the name: "/a" gives playlist "a"
        // with channels a0, a1 and so on. The route stays in place, so a test that wants a refresh
        // to bring something else has to replace it after this call.
        server.route("GET", path, HttpAnswer::bytes(m3uBody(count, path.mid(1))));
        runTask(service.addM3uPlaylist([] { return false; }, QString::fromLatin1(path.mid(1)), link(path)));
        // A new playlist is appended to the stored ones, so the last entry is the one just added.
        return PlaylistRegistry::loadPlaylists().last().id;
    }
    // Counts rows in the database itself, past the caches and the holder. A query without a value
    // gives -1, so a failure cannot be taken for an empty table.
    qint64 channelRows(const std::optional<QString> &playlist = std::nullopt)
    {
        DbConnection &db = *catalogueStore().uiConnection();
        if (!playlist)
            return db.queryInteger(QStringLiteral("SELECT count(*) FROM channels")).value_or(-1);
        return db.queryInteger(QStringLiteral("SELECT count(*) FROM channels WHERE playlist = ?"), {*playlist})
            .value_or(-1);
    }

    HttpTestServer server;
    InterfaceLanguage language;
    PlaylistService service{&language};
    RecordingPlaylistData playlistData;
    std::unique_ptr<ChannelsHolder> holder;
    std::vector<ChannelsState> published;
};

TEST_F(ChannelsHolderTest, ConstructionLoadsTheCachedListAndTheStoredLists)
{
    const QString id = storeM3u("/a", 3);
    saveRecentChannels({QStringLiteral("http://h/a1")});
    ChannelsHolder &h = makeHolder();
    // No task is run before these checks: the cached list and the stored lists must be in the
    // state when the constructor returns. With a single active playlist the key is that playlist's
    // id.
    EXPECT_EQ(h.state().activeKey, id);
    EXPECT_EQ(h.state().channels->length(), 3);
    EXPECT_EQ(*h.state().recentUrls, QStringList{QStringLiteral("http://h/a1")});
    EXPECT_EQ(h.state().playlists->size(), 1);
}

TEST_F(ChannelsHolderTest, AnEqualStateNotifiesNobody)
{
    storeM3u("/a", 2);
    ChannelsHolder &h = makeHolder();
    // Neither call has anything to change here, as no form request is running. Each may compute a
    // state, but one equal to the current state must not be announced.
    h.refreshControlledCategories();
    h.cancelFormRequests();
    EXPECT_TRUE(published.empty());
}

TEST_F(ChannelsHolderTest, AddErrorTextsInBothLanguages)
{
    storeM3u("/taken", 1);
    server.route("GET", "/gone", HttpAnswer::status(404));
    struct Case {
        const char *language;
        QString name;
        QByteArray path;
        QString expected;
    };
    // The first two cases combine a taken name with a link that answers 404. The name error has to
    // win, and only the free name of the third case lets the link's own error through.
    const Case cases[] = {
        {"en", QStringLiteral("taken"), "/gone", QStringLiteral("This name is already used.")},
        {"fr", QStringLiteral("taken"), "/gone", QStringLiteral("Ce nom est déjà utilisé.")},
        {"en", QStringLiteral("new"), "/gone", QStringLiteral("The server answered with error 404.")},
    };
    ChannelsHolder &h = makeHolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.expected.toStdString());
        // The holder already exists when the language changes, so the text has to be chosen when
        // the error arises.
        setCurrentLanguageCode(QString::fromLatin1(c.language));
        runTask(h.addM3uPlaylist(link(c.path), c.name));
        EXPECT_EQ(h.state().formError, c.expected);
        EXPECT_FALSE(h.state().busy);
    }
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().size(), 1);
}

// A catalogue the disk cannot hold (the file's page limit stands for the disk): the form says so
// in the interface language and nothing is stored; with room again the same link is added.
TEST_F(ChannelsHolderTest, AFullDiskIsToldByTheAddForm)
{
    server.route("GET", "/big", HttpAnswer::bytes(m3uBody(3000, "big")));
    DbConnection &db = *catalogueStore().uiConnection();
    // The limit is set relative to the present size: a file of 100 pages may grow to 140. That
    // leaves room for small writes, but not for the 3000 channels of this playlist.
    catalogueStore().setWriterPageLimit(int(db.queryInteger(QStringLiteral("PRAGMA page_count")).value_or(0)) + 40);
    struct Case {
        const char *language;
        QString expected;
    };
    const Case cases[] = {
        {"en", QStringLiteral("Couldn't load the playlist. Not enough disk space to save the catalogue.")},
        {"fr", QStringLiteral("Impossible de charger la playlist. Espace disque insuffisant pour enregistrer le catalogue.")},
    };
    ChannelsHolder &h = makeHolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        setCurrentLanguageCode(QString::fromLatin1(c.language));
        runTask(h.addM3uPlaylist(link("/big"), QStringLiteral("big")));
        EXPECT_EQ(h.state().formError, c.expected);
        EXPECT_FALSE(h.state().busy);
        // Both sides are checked, the registry and the table, since a list half written before the
        // disk ran full would leave rows that belong to no playlist.
        EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
        EXPECT_EQ(db.queryInteger(QStringLiteral("SELECT count(*) FROM channels")), 0);
    }
    // Zero lifts the limit. The add below uses the same name again, so it would be refused as
    // already used if a failed attempt had left its playlist behind.
    catalogueStore().setWriterPageLimit(0);
    runTask(h.addM3uPlaylist(link("/big"), QStringLiteral("big")));
    EXPECT_FALSE(h.state().formError.has_value());
    EXPECT_EQ(h.state().channels->length(), 3000);
}

// Why a link failed, in words a user can act on: a page that is not a playlist, a link to one
// stream, an HTTP error and its code, no answer at all, no answer in time, a playlist too
// large, entries of which none can be played. The add and the link test say the same, except for a link that never
// answered, where each keeps its own text.
TEST_F(ChannelsHolderTest, LinkFailuresAreToldApartInBothLanguages)
{
    // The limits are lowered so that the slow and the oversized link fail quickly: 300 ms for an
    // answer to begin and 65,536 bytes for a body.
    service.m3uLimits.headTimeoutMs = 300;
    service.m3uLimits.maxBodyBytes = 64 * 1024;
    // Port 1 on the local machine stands for a server that does not answer at all; it needs no
    // network and no route.
    const QString refused = QStringLiteral("http://127.0.0.1:1/list.m3u");
    server.route("GET", "/gone", HttpAnswer::status(404));
    server.route("GET", "/page", HttpAnswer::bytes("<html><body>Welcome</body></html>", "text/html"));
    // This gate is never released, so the request to "/silent" can end only by the time limit. It
    // is declared outside the loop because its route serves both language cases.
    HttpGate never;
    server.route("GET", "/silent", HttpAnswer::bytes("#EXTM3U\n").heldBy(never));
    // The body grows by whole entries until it has just passed the limit: 8 bytes of header and
    // 2731 entries of 24 bytes make 65,552, which is 16 too many.
    QByteArray huge = "#EXTM3U\n";
    while (huge.size() <= service.m3uLimits.maxBodyBytes)
        huge += "#EXTINF:-1,X\nhttp://h/x\n";
    server.route("GET", "/huge", HttpAnswer::bytes(huge).chunked({4096}));
    // The segments of a single stream also come with #EXTINF lines, so those alone would look like
    // two channels. The target duration and media sequence tags are what set this answer apart
    // from a channel list.
    server.route("GET", "/index.m3u8", HttpAnswer::bytes("#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:7\n"
                                                        "#EXTINF:3,\nseg-7.ts\n#EXTINF:3,\nseg-8.ts\n"));
    // These entries are well formed and are counted, but neither address can be played. The
    // message therefore names 2 entries instead of calling the link something other than a
    // playlist.
    server.route("GET", "/pipes", HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1,A\npipe://ffmpeg -i x pipe:1\n"
                                                    "#EXTINF:-1,B\npipe://ffmpeg -i y pipe:1\n"));
    struct Case {
        QString link;
        const char *language;
        QString add;
        QString test;
    };
    // An empty text in the last column means that the link test must say the same as the add; only
    // the refused link brings a text of its own.
    const QString same;
    const Case cases[] = {
        {link("/gone"), "en", QStringLiteral("The server answered with error 404."), same},
        {link("/gone"), "fr", QStringLiteral("Le serveur a répondu par l'erreur 404."), same},
        {link("/page"), "en", QStringLiteral("The link answers with a page that is not a playlist."), same},
        {link("/page"), "fr", QStringLiteral("Le lien renvoie une page qui n'est pas une playlist."), same},
        {refused, "en", QStringLiteral("Couldn't load the playlist."), QStringLiteral("Link unreachable.")},
        {refused, "fr", QStringLiteral("Impossible de charger la playlist."), QStringLiteral("Lien injoignable.")},
        {link("/silent"), "en", QStringLiteral("The server did not answer in time."), same},
        {link("/silent"), "fr", QStringLiteral("Le serveur n'a pas répondu à temps."), same},
        {link("/huge"), "en", QStringLiteral("The playlist is too large."), same},
        {link("/huge"), "fr", QStringLiteral("La playlist est trop volumineuse."), same},
        {link("/index.m3u8"), "en", QStringLiteral("The link is a single stream, not a list of channels."), same},
        {link("/index.m3u8"), "fr", QStringLiteral("Le lien mène à un seul flux, pas à une liste de chaînes."), same},
        {link("/pipes"), "en", QStringLiteral("None of the playlist's 2 entries has a stream address the player can open."),
         same},
        {link("/pipes"), "fr",
         QStringLiteral("Aucune des 2 entrées de la playlist n'a d'adresse de flux que le lecteur peut ouvrir."), same},
    };
    ChannelsHolder &h = makeHolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.link.toStdString());
        setCurrentLanguageCode(QString::fromLatin1(c.language));
        runTask(h.addM3uPlaylist(c.link, QStringLiteral("new")));
        EXPECT_EQ(h.state().formError, c.add);
        // The test runs on the holder that has just failed the add, so the message has to land in
        // its own field, next to a form error that may be the same.
        runTask(h.testM3uLink(c.link));
        EXPECT_EQ(h.state().testError, c.test.isEmpty() ? c.add : c.test);
        EXPECT_FALSE(h.state().testedCount.has_value());
        EXPECT_FALSE(h.state().busy);
    }
    EXPECT_TRUE(PlaylistRegistry::loadPlaylists().isEmpty());
}

TEST_F(ChannelsHolderTest, XtreamAddErrorTexts)
{
    storeM3u("/taken", 1);
    enum class Panel { refuses, fails, none, unreadable };
    // The route's handler reads the mode through the shared pointer, so a case changes the
    // server's behaviour without registering a new route.
    auto panel = std::make_shared<Panel>(Panel::refuses);
    server.routeBy("GET", "/player_api.php", [panel](const HttpRequestRecord &request) {
        // The login request is the one without an action; category and stream requests name theirs
        // in the query.
        const bool login = !request.query.contains("action=");
        switch (*panel) {
        case Panel::refuses:
            return HttpAnswer::json(R"({"user_info":{"auth":0}})");
        case Panel::fails:
            return HttpAnswer::status(500);
        case Panel::none:
            break;
        case Panel::unreadable:
            // The login is accepted and the categories are merely empty, so the failure comes from
            // the streams alone: three entries, none with a stream id. That number returns in the
            // expected message.
            if (login)
                return HttpAnswer::json(R"({"user_info":{"auth":1}})");
            if (request.query.contains("categories"))
                return HttpAnswer::json("[]");
            return HttpAnswer::json(R"([{"name":"no id"},{"name":"none either"},{"name":"nor this"}])");
        }
        return HttpAnswer::status(404);
    });
    const XtreamCredentials login{server.url("/").toString(), QStringLiteral("u"), QStringLiteral("p")};
    const XtreamCredentials nowhere{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("u"), QStringLiteral("p")};
    struct Case {
        const char *language;
        QString name;
        Panel panel;
        QString expected;
    };
    const Case cases[] = {
        {"en", QStringLiteral("taken"), Panel::refuses, QStringLiteral("This name is already used.")},
        {"en", QStringLiteral("new"), Panel::refuses, QStringLiteral("Invalid Xtream credentials.")},
        {"fr", QStringLiteral("new"), Panel::refuses, QStringLiteral("Identifiants Xtream invalides.")},
        {"en", QStringLiteral("new"), Panel::fails, QStringLiteral("The server answered with error 500.")},
        {"fr", QStringLiteral("new"), Panel::fails, QStringLiteral("Le serveur a répondu par l'erreur 500.")},
        {"en", QStringLiteral("new"), Panel::none, QStringLiteral("Couldn't connect to the Xtream server.")},
        {"fr", QStringLiteral("new"), Panel::none, QStringLiteral("Connexion au serveur Xtream impossible.")},
        {"en", QStringLiteral("new"), Panel::unreadable, QStringLiteral("None of the server's 3 channels could be read.")},
        {"fr", QStringLiteral("new"), Panel::unreadable, QStringLiteral("Aucune des 3 chaînes du serveur n'a pu être lue.")},
    };
    ChannelsHolder &h = makeHolder();
    // Leaves a count of 1 in the state, as "/taken" has one channel. Each case below then checks
    // that an Xtream add does not wipe it.
    runTask(h.testM3uLink(link("/taken")));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.expected.toStdString());
        setCurrentLanguageCode(QString::fromLatin1(c.language));
        *panel = c.panel;
        // In this mode the add goes to an address where nothing listens, so the server's handler
        // is not asked at all.
        runTask(h.addXtreamPlaylist(c.panel == Panel::none ? nowhere : login, c.name));
        EXPECT_EQ(h.state().formError, c.expected);
        EXPECT_FALSE(h.state().busy);
        // The link test's fields stay through an Xtream add.
        EXPECT_EQ(h.state().testedCount, 1);
    }
    EXPECT_EQ(PlaylistRegistry::loadPlaylists().size(), 1);
}

TEST_F(ChannelsHolderTest, SupersededAddLeavesNoPlaylistNoRowsNoMessage)
{
    server.route("GET", "/later", HttpAnswer::bytes(m3uBody(2, "later")));
    struct Case {
        const char *name;
        std::function<void(ChannelsHolder &)> supersede;
        QStringList stored;
    };
    // Each way of taking over ends the first add's right to report. Only the last one stores
    // something, and that is the later playlist with its 2 channels, never the 4 of the held one.
    const Case cases[] = {
        {"the form closes", [](ChannelsHolder &h) { h.cancelFormRequests(); }, {}},
        {"a link test", [this](ChannelsHolder &h) { runTask(h.testM3uLink(link("/later"))); }, {}},
        {"a later add", [this](ChannelsHolder &h) { runTask(h.addM3uPlaylist(link("/later"), QStringLiteral("Later"))); },
         {QStringLiteral("Later")}},
    };
    ChannelsHolder &h = makeHolder();
    // The server counts requests to a path over its whole life, so the number to wait for rises by
    // one with each case.
    int downloads = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpGate gate;
        server.route("GET", "/a", HttpAnswer::bytes(m3uBody(4, "a")).heldBy(gate));
        PendingTask<void> add(h.addM3uPlaylist(link("/a"), QStringLiteral("A")));
        EXPECT_TRUE(h.state().busy);
        // Waits until the download has reached the server. Superseding sooner could stop the add
        // before it started, and the late answer would go untested.
        ASSERT_TRUE(server.waitForRequests("/a", ++downloads));
        c.supersede(h);
        // The state is copied before the held answer is released, so any later change made by the
        // old add shows up as a difference.
        const ChannelsState superseded = h.state();
        gate.release();
        ASSERT_TRUE(add.wait());
        // A superseded add ends normally: the caller gets neither an exception nor an error text.
        EXPECT_FALSE(add.failed());
        // The late add shows nothing: no state, no error.
        EXPECT_EQ(h.state(), superseded);
        EXPECT_FALSE(h.state().busy);
        EXPECT_FALSE(h.state().formError.has_value());
        QStringList names;
        for (const Playlist &p : PlaylistRegistry::loadPlaylists())
            names.append(p.name);
        EXPECT_EQ(names, c.stored);
        EXPECT_EQ(channelRows(), 2 * c.stored.size());
        // Each case must start without playlists. The rows go a little after the removal, so the
        // test waits for an empty table before the next count.
        for (const Playlist &p : PlaylistRegistry::loadPlaylists())
            runTask(h.removePlaylist(p.id));
        ASSERT_TRUE(pumpUntil([&] { return channelRows() == 0; }));
    }
}

// The file is damaged where an import never writes (the guide's pages) and the damage is met
// while an add's download is held, its writer open: the file is made again once the writer
// closes, so the rows the add wrote go with the old file, and the add downloads them again
// before it answers.
TEST_F(ChannelsHolderTest, AnAddRunningWhenTheCatalogueIsMadeAgainEndsWithItsRowsStored)
{
    ASSERT_TRUE(damageGuidePagesOfTheOpenCatalogue());
    ChannelsHolder &h = makeHolder();
    QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
    HttpGate gate;
    server.route("GET", "/a", HttpAnswer::bytes(m3uBody(3000, "a")).heldBy(gate));
    PendingTask<void> add(h.addM3uPlaylist(link("/a"), QStringLiteral("A")));
    ASSERT_TRUE(server.waitForRequests("/a", 1));

    // Reading the guide's table touches the damaged pages and throws, and this failed read is what
    // makes the watch notice the damage. The channel rows are stored elsewhere and would not
    // reveal it.
    EXPECT_ANY_THROW(catalogueStore().uiConnection()->query(QStringLiteral("SELECT count(*) FROM programs")));
    // The rebuild is only pending at this point. It has to wait for the running add, whose writer
    // would otherwise go on writing to a file that is being replaced.
    ASSERT_TRUE(CatalogueDamageWatch::instance().rebuildPending());
    EXPECT_EQ(rebuilt.count(), 0) << "the add's writer is still open";
    gate.release();
    // The wait is longer than usual because the 3000 channels may be downloaded and written twice.
    // The gate is open by then, so a second request is answered without being held.
    ASSERT_TRUE(add.wait(30'000));
    ASSERT_FALSE(add.failed());
    ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() > 0; }));

    const QList<Playlist> stored = PlaylistRegistry::loadPlaylists();
    ASSERT_EQ(stored.size(), 1);
    const QString id = stored.first().id;
    EXPECT_EQ(stored.first().channelCount, 3000);
    // The table, the list on screen and a list opened afresh are checked separately: the holder
    // could still show a list read from the old file while the new one lacks the rows.
    EXPECT_EQ(channelRows(id), 3000);
    const ChannelListPtr shown = h.state().channels;
    ASSERT_EQ(shown->length(), 3000);
    EXPECT_EQ(shown->at(0)->name(), QStringLiteral("a0"));
    EXPECT_EQ(shown->at(2999)->name(), QStringLiteral("a2999"));
    EXPECT_EQ(openCatalogueList(channelTableSpec(), id)->at(2999)->name(), QStringLiteral("a2999"));
    EXPECT_FALSE(h.state().busy);
    EXPECT_FALSE(h.state().formError.has_value());
}

// Four active playlists under a file made again: they are downloaded again no more at once than a
// refresh of all playlists runs (one on a constrained device). Every answer is held until the
// test has seen what is in flight, on the server and in the service; each end lets the next one
// start, and all four end with their rows stored.
TEST_F(ChannelsHolderTest, TheDownloadAfterARebuildKeepsTheRefreshOfAllsLimit)
{
    // The playlist number travels in the query, so one route can serve all four and the test can
    // tell from a recorded request which gate holds it.
    const auto numberOf = [](const HttpRequestRecord &request) {
        return QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QStringLiteral("n")).toInt();
    };
    server.routeBy("GET", "/p", [&](const HttpRequestRecord &request) {
        return HttpAnswer::bytes(m3uBody(1, "old" + QByteArray::number(numberOf(request))));
    });
    QStringList ids;
    for (int n = 0; n < 4; ++n) {
        runTask(service.addM3uPlaylist([] { return false; }, QStringLiteral("P%1").arg(n),
                                       link("/p?n=" + QByteArray::number(n))));
        ids.append(PlaylistRegistry::loadPlaylists().last().id);
    }
    // The test uses n as the index into ids, gates and stored playlists alike, so the active ids
    // must have the order in which the playlists were added.
    ASSERT_EQ(PlaylistRegistry::activePlaylistIds(), ids);
    ChannelsHolder &h = makeHolder();
    h.refreshTurnMs = 600'000; // no turn ends while the test holds an answer
    struct Case {
        const char *name;
        bool constrained;
        int atOnce;
    };
    const Case cases[] = {{"a desktop", false, 3}, {"a constrained device", true, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setDeviceFlagsForTests(DeviceFlags{.isConstrainedDevice = c.constrained});
        // The counts differ from the single channel of the first adds and between the two rounds,
        // so old rows cannot pass for new ones: playlist 3 gets 13 channels on the desktop and 23
        // on the constrained device.
        const int rows = c.constrained ? 20 : 10; // playlist n gets rows + n channels
        std::vector<HttpGate> gates(4);
        server.routeBy("GET", "/p", [&](const HttpRequestRecord &request) {
            const int n = numberOf(request);
            return HttpAnswer::bytes(m3uBody(rows + n, "p" + QByteArray::number(n))).heldBy(gates[n]);
        });
        const int before = server.requests("/p").size();
        // Counts what the service itself regards as running. Compared with the server's number
        // below, it would show a download counted as started whose request is still waiting
        // somewhere.
        const auto refreshing = [&] {
            return int(std::count_if(ids.cbegin(), ids.cend(), [&](const QString &id) { return service.isRefreshing(id); }));
        };

        ASSERT_TRUE(damageGuidePagesOfTheOpenCatalogue());
        QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
        EXPECT_ANY_THROW(catalogueStore().uiConnection()->query(QStringLiteral("SELECT count(*) FROM programs")));
        ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() > 0; }));
        // With 3 at once the steps see 3, 3, 2 and 1 in flight, after 3, 4, 4 and 4 requests in
        // total. With 1 at once each step sees a single download and one request more than the
        // step before.
        for (int step = 0; step < 4; ++step) {
            const int inFlight = std::min(c.atOnce, 4 - step);
            ASSERT_TRUE(server.waitForRequests("/p", before + step + inFlight));
            // The downloads released so far have ended, and each end started at most one more.
            ASSERT_TRUE(pumpUntil([&] { return h.state().downloadingIds.size() == 4 - step; }));
            EXPECT_EQ(refreshing(), inFlight);
            EXPECT_EQ(server.inFlight("GET", "/p"), inFlight);
            // Releases the requests in the order in which they arrived, not by playlist number,
            // because the downloads running side by side may reach the server in any order.
            gates[numberOf(server.requests("/p").at(before + step))].release();
        }
        ASSERT_TRUE(pumpUntil([&] { return h.state().downloadingIds.isEmpty(); }));
        EXPECT_EQ(server.requests("/p").size(), before + 4);
        // For each arrival, counts the requests that had started by then and not yet ended. The
        // highest overlap is reached when some request arrives, so checking those moments is
        // enough to find it.
        int most = 0;
        const QList<HttpRequestRecord> requests = server.requests("/p").mid(before);
        for (const HttpRequestRecord &arrived : requests)
            most = std::max(most, int(std::count_if(requests.cbegin(), requests.cend(), [&](const HttpRequestRecord &r) {
                                return r.startedMicros <= arrived.startedMicros &&
                                       (!r.ended() || r.endedMicros > arrived.startedMicros);
                            })));
        EXPECT_EQ(most, c.atOnce);
        const QList<Playlist> stored = PlaylistRegistry::loadPlaylists();
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(stored.at(n).channelCount, rows + n);
            EXPECT_EQ(channelRows(ids.at(n)), rows + n);
            EXPECT_EQ(openCatalogueList(channelTableSpec(), ids.at(n))->at(rows + n - 1)->name(),
                      QStringLiteral("p%1%2").arg(n).arg(rows + n - 1));
        }
        // The merged list is awaited apart from the downloads, as it is read after them. Its
        // length is 4 times rows plus 0 + 1 + 2 + 3, so 46 in the first round and 86 in the
        // second.
        ASSERT_TRUE(pumpUntil([&] { return h.state().channels->length() == 4 * rows + 6; }));
    }
}

TEST_F(ChannelsHolderTest, LinkTestGivesTheCountUnlessSuperseded)
{
    server.route("GET", "/a", HttpAnswer::bytes(m3uBody(5, "a")));
    ChannelsHolder &h = makeHolder();
    runTask(h.testM3uLink(link("/a")));
    EXPECT_EQ(h.state().testedCount, 5);
    EXPECT_FALSE(h.state().busy);

    HttpGate gate;
    server.route("GET", "/b", HttpAnswer::bytes(m3uBody(2, "b")).heldBy(gate));
    PendingTask<void> test(h.testM3uLink(link("/b")));
    // Starting a new test clears the 5 of the one before, so the form cannot show an old count
    // beside a new link.
    EXPECT_FALSE(h.state().testedCount.has_value());
    h.cancelFormRequests();
    gate.release();
    ASSERT_TRUE(test.wait());
    EXPECT_FALSE(h.state().testedCount.has_value());
}

TEST_F(ChannelsHolderTest, ActivatingASecondPlaylistShowsLoadingBeforeTheMergedList)
{
    const auto [a, b] = twoPlaylistsFirstShown();
    ChannelsHolder &h = *holder;
    ASSERT_EQ(h.state().activeKey, a);
    published.clear();
    // At least one playlist has to stay active, so turning off the only one is refused with false
    // and publishes no state.
    EXPECT_FALSE(runTask(h.toggleActivePlaylist(a))); // the only active one
    EXPECT_TRUE(published.empty());

    EXPECT_TRUE(runTask(h.toggleActivePlaylist(b)));
    // The order of the states matters here: the first already has both active ids and the loading
    // mark but still shows the 2 channels of "a", so the screen is not empty while the merged list
    // is read.
    ASSERT_GE(published.size(), 2u);
    EXPECT_TRUE(published.front().loading);
    EXPECT_EQ(published.front().activeIds, (QStringList{a, b}));
    EXPECT_EQ(published.front().channels->length(), 2);
    EXPECT_FALSE(h.state().loading);
    // Several active playlists share the key "mix" instead of one id, and the merged list holds 2
    // + 3 channels.
    EXPECT_EQ(h.state().activeKey, QStringLiteral("mix"));
    EXPECT_EQ(h.state().channels->length(), 5);
}

TEST_F(ChannelsHolderTest, RefreshAllRunsThreeAtATime)
{
    std::vector<HttpGate> gates(5);
    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        const QByteArray path = "/p" + QByteArray::number(i);
        // The add runs before the held route replaces the open one. Each playlist is therefore
        // stored at once with 1 channel, and only its refresh waits at the gate and brings 2.
        ids.append(storeM3u(path, 1));
        server.route("GET", path, HttpAnswer::bytes(m3uBody(2, path.mid(1))).heldBy(gates[i]));
    }
    ChannelsHolder &h = makeHolder();
    const int before = server.requests().size();
    QFuture<void> all = h.ensureLoaded();
    h.ensureLoaded(); // joins: no second round of downloads
    ASSERT_TRUE(server.waitForRequests(before + 3));
    // Runs the event loop for 50 ms with a condition that never holds. A fourth download, if the
    // limit did not work, would have time to show up here.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(server.requests().size(), before + 3);
    EXPECT_TRUE(server.requests("/p3").size() == 1); // only the add so far
    // One end frees one place, which must go to the next playlist in the row, "/p3"; its second
    // request is the refresh, the first was the add.
    gates[1].release();
    ASSERT_TRUE(server.waitForRequests("/p3", 2));
    for (HttpGate &gate : gates)
        gate.release();
    ASSERT_TRUE(pumpUntil([&] { return all.isFinished(); }));
    // Five more requests for five playlists: the second call of ensureLoaded() caused none of its
    // own.
    EXPECT_EQ(server.requests().size(), before + 5);
    for (const Playlist &p : *h.state().playlists)
        EXPECT_EQ(p.channelCount, 2);
}

TEST_F(ChannelsHolderTest, CardRefreshDuringRefreshAllMakesOneDownload)
{
    const QString id = storeM3u("/a", 1);
    HttpGate gate;
    server.route("GET", "/a", HttpAnswer::bytes(m3uBody(4, "a")).heldBy(gate));
    ChannelsHolder &h = makeHolder();
    // A turn of 30 ms makes the refresh of all stop waiting for the held download and finish
    // without it, while the download itself goes on.
    h.refreshTurnMs = 30;
    QFuture<void> all = h.ensureLoaded();
    PendingTask<bool> card(h.refreshPlaylist(id));
    // The turn ends, the refresh of all ends, the card refresh joins the running download.
    ASSERT_TRUE(pumpUntil([&] { return all.isFinished(); }));
    // The refresh of all has finished, but the card's answer depends on the download it joined, so
    // it must still be waiting.
    EXPECT_FALSE(card.done());
    gate.release();
    ASSERT_TRUE(card.wait());
    EXPECT_TRUE(card.result());
    EXPECT_EQ(server.requests("/a").size(), 2); // the add and one refresh
    EXPECT_EQ(h.state().channels->length(), 4);
}

TEST_F(ChannelsHolderTest, SingleRefreshGivesTrueOnlyWhenRefreshed)
{
    const auto [a, b] = twoPlaylistsFirstShown();
    ChannelsHolder &h = *holder;
    const ChannelListPtr shown = h.state().channels;
    struct Case {
        const char *name;
        QString id;
        HttpAnswer answer;
        bool refreshed;
        qint64 bCount;
    };
    // The cases run in this order on one holder: the count of "b" has to stay at 3 through both
    // failures before the last case raises it to 7. In the first case the route would answer, so
    // the unknown id alone stops the refresh.
    const Case cases[] = {
        {"an unknown id", QStringLiteral("404"), HttpAnswer::bytes(m3uBody(7, "b")), false, 3},
        {"the download fails", b, HttpAnswer::status(500), false, 3},
        {"the inactive one refreshed: the list on screen stays", b, HttpAnswer::bytes(m3uBody(7, "b")), true, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/b", c.answer);
        EXPECT_EQ(runTask(h.refreshPlaylist(c.id)), c.refreshed);
        EXPECT_EQ(h.state().playlists->last().channelCount, c.bCount);
        // Compares the list object and not its contents: the channels on screen must not be read
        // again when "b", which is not active, is refreshed.
        EXPECT_EQ(h.state().channels, shown);
    }
}

TEST_F(ChannelsHolderTest, GivenUpRefreshOfTheActivePlaylistReloadsWhenItEnds)
{
    const QString id = storeM3u("/a", 1);
    HttpGate gate;
    server.route("GET", "/a", HttpAnswer::bytes(m3uBody(3, "a")).heldBy(gate));
    ChannelsHolder &h = makeHolder();
    h.refreshTurnMs = 30;
    QFuture<void> all = h.ensureLoaded();
    // The refresh of all ends after its turn although the answer is still held, so the old list of
    // 1 channel stays for the time being.
    ASSERT_TRUE(pumpUntil([&] { return all.isFinished(); }));
    EXPECT_EQ(h.state().channels->length(), 1);
    gate.release();
    // Nobody waits for this download any more, so the holder has to notice its end by itself and
    // reload, because the playlist is active.
    ASSERT_TRUE(pumpUntil([&] { return h.state().channels->length() == 3; }));
    EXPECT_EQ(h.state().channels, cachedChannelList(id));
}

TEST_F(ChannelsHolderTest, RemovingTheActiveOneOfTwoClearsTheSelection)
{
    const QString a = storeM3u("/a", 2);
    const QString b = storeM3u("/b", 3);
    PlaylistRegistry::setOnlyActive(a);
    ChannelsHolder &h = makeHolder();
    runTask(h.applyActiveIds({a}));
    // The selection belongs to the list of "a". It is made before the removal so that the test can
    // see it go together with that list.
    h.selectCategory(QStringLiteral("G"));
    ASSERT_EQ(h.state().selectedCategory, QStringLiteral("G"));

    runTask(h.removePlaylist(a));
    // "b" was stored but not active; removing the only active playlist makes the remaining one
    // active and shows its 3 channels.
    EXPECT_EQ(h.state().activeKey, b);
    EXPECT_EQ(h.state().activeIds, QStringList{b});
    EXPECT_EQ(h.state().channels->length(), 3);
    EXPECT_FALSE(h.state().selectedCategory.has_value());
    EXPECT_EQ(h.state().playlists->size(), 1);
    EXPECT_TRUE(pumpUntil([&] { return channelRows(a) == 0; }));
}

// The home screens' playlist rows are rebuilt after a change of the playlists or of the active
// ids, and only then: the holder's other fields leave them alone.
TEST_F(ChannelsHolderTest, ThePlaylistRowsFollowOnlyThePlaylistsAndTheActiveIds)
{
    const auto [a, b] = twoPlaylistsFirstShown();
    ChannelsHolder &h = *holder;
    // The rows and their signal are reached through the base class, as a screen that knows only
    // the playlist actions would do it.
    PlaylistActions &actions = h;
    RowsModel *rows = actions.playlistRowsModel();
    int told = 0;
    QObject::connect(&actions, &PlaylistActions::playlistsChanged, [&told] { ++told; });
    // Each row as its id and "+" (active) or "-".
    auto shown = [rows] {
        QStringList marks;
        for (int i = 0; i < rows->count(); ++i) {
            const QVariantMap row = rows->get(i);
            marks.append(row.value(QStringLiteral("playlistId")).toString() +
                         (row.value(QStringLiteral("active")).toBool() ? QStringLiteral("+") : QStringLiteral("-")));
        }
        return marks;
    };
    ASSERT_EQ(shown(), (QStringList{a + "+", b + "-"}));
    struct Step {
        const char *name;
        std::function<void()> run;
        int told;
        QStringList rows;
    };
    // The steps build on each other: "b" has to be turned on before "a" is removed. The first
    // three change other fields of the state, so they must not announce the playlists.
    const Step steps[] = {
        {"the layout", [&] { h.setGridLayout(false); }, 0, {a + "+", b + "-"}},
        {"a category", [&] { h.selectCategory(QStringLiteral("G")); }, 0, {a + "+", b + "-"}},
        {"a link test", [&] { runTask(h.testM3uLink(link("/b"))); }, 0, {a + "+", b + "-"}},
        {"b turned on", [&] { EXPECT_TRUE(runTask(h.toggleActivePlaylist(b))); }, 1, {a + "+", b + "+"}},
        {"a removed", [&] { runTask(h.removePlaylist(a)); }, 1, {b + "+"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        published.clear();
        told = 0;
        step.run();
        // Each step has to publish something. Otherwise an expected count of 0 would also pass for
        // a step that did nothing.
        EXPECT_FALSE(published.empty());
        EXPECT_EQ(told, step.told);
        EXPECT_EQ(shown(), step.rows);
    }
}

TEST_F(ChannelsHolderTest, LibraryStepsEmitFirstThenWriteInOrder)
{
    const QString a = storeM3u("/a", 3);
    RecordingPreferences recording;
    // The stored values are copied over first, so that the holder still finds playlist "a" once
    // the recording store takes the place of the usual one.
    for (const QString &key : prefs.keys())
        recording.set(key, *prefs.get(key));
    installPreferences(&recording);
    // The registry may still hold what it read from the former store, so its cache is emptied
    // before the holder is made.
    PlaylistRegistry::resetCachesForTests();
    ChannelsHolder &h = makeHolder();
    const ChannelPtr channel = h.state().channels->at(1);
    // What was stored when each state came out.
    std::vector<bool> storedAtEmit;
    QObject::connect(&h, &HolderBase::changed, [&] {
        storedAtEmit.push_back(recording.getStringList(QStringLiteral("recent_channel_urls")).has_value() ||
                               recording.getStringList(QStringLiteral("favorite_channel_urls")).has_value());
    });
    // Copying the values was logged too, so the log is emptied before the step that is tested.
    recording.changedKeys.clear();

    h.recordChannelPlayed(*channel);
    // Playing a channel makes three writes: the recents first, then the use of the channel and of
    // its category, both kept under the playlist's key.
    EXPECT_EQ(recording.changedKeys,
              (QStringList{QStringLiteral("recent_channel_urls"), QStringLiteral("item_usage_live_") + a,
                           QStringLiteral("category_usage_live_") + a}));
    ASSERT_FALSE(storedAtEmit.empty());
    // The first state came out while neither key was stored: the screen changes before the write,
    // so it does not wait for the disk.
    EXPECT_FALSE(storedAtEmit.front());
    EXPECT_EQ(*h.state().recentUrls, QStringList{channel->url()});
    EXPECT_TRUE(h.state().itemUsage->contains(channel->url()));
    EXPECT_TRUE(h.state().categoryUsage->contains(QStringLiteral("G")));

    recording.changedKeys.clear();
    h.toggleFavoriteChannel(*channel);
    EXPECT_EQ(recording.changedKeys, QStringList{QStringLiteral("favorite_channel_urls")});
    EXPECT_TRUE(h.state().favouriteUrls->contains(channel->url()));
    h.toggleFavoriteChannel(*channel);
    EXPECT_TRUE(h.state().favouriteUrls->isEmpty());

    recording.changedKeys.clear();
    h.saveCategoryOrder({QStringLiteral("G")});
    // One category alone is already in automatic order: nothing pinned, but stored.
    EXPECT_TRUE(h.state().categoryOrder->isEmpty());
    // The recording store is a local of this test, so the fixture's own store has to be installed
    // again before it goes out of scope.
    installPreferences(&prefs);
}

TEST_F(ChannelsHolderTest, LiveUsageReadAgainPublishesOnlyWhatOtherScreensRecorded)
{
    const QString a = storeM3u("/a", 3);
    ChannelsHolder &h = makeHolder();
    const UsageMapPtr items = h.state().itemUsage;
    const UsageMapPtr categories = h.state().categoryUsage;
    h.reloadLiveUsage();
    EXPECT_TRUE(published.empty()) << "nothing new";
    EXPECT_EQ(h.state().itemUsage, items) << "the same objects, so ranked lists stay";

    // Written straight to the usage store, past the holder, as another screen would do it. The
    // holder's state therefore lacks the entry until it reads the usage again.
    recordChannelItemUse(a, QStringLiteral("http://h/a2"));
    recordChannelCategoryUse(a, QStringLiteral("G"), 1);
    EXPECT_FALSE(h.state().itemUsage->contains(QStringLiteral("http://h/a2")));
    h.reloadLiveUsage();
    // Both maps changed, yet a single state carries them, so the screens rank their lists once.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(h.state().itemUsage->contains(QStringLiteral("http://h/a2")));
    EXPECT_TRUE(h.state().categoryUsage->contains(QStringLiteral("G")));
    EXPECT_NE(h.state().categoryUsage, categories);
}

// Favourites, recents and usage kept under the live addresses of a login with "/", "?" or a
// space, as they were written before their segments were encoded, find their channels again
// once a refresh (of the card or of all playlists) has written the encoded addresses; other
// addresses stay as they are.
TEST_F(ChannelsHolderTest, KeysUnderLegacyLiveAddressesFollowTheRefreshedCatalogue)
{
    server.routeBy("GET", "/player_api.php", [](const HttpRequestRecord &request) {
        const QString action = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QStringLiteral("action"));
        if (action == QLatin1String("get_live_streams"))
            return HttpAnswer::json(R"([{"stream_id":12,"name":"News"},{"stream_id":13,"name":"Sport"}])");
        if (action == QLatin1String("get_live_categories"))
            return HttpAnswer::json("[]");
        return HttpAnswer::json(R"({"user_info":{"auth":1}})");
    });
    // A space, a slash and a question mark each change meaning or are not allowed in an address,
    // so this login gives different old and new forms: "/live/a b/p/w?/12.ts" becomes
    // "/live/a%20b/p%2Fw%3F/12.ts".
    const XtreamCredentials login{link("/"), QStringLiteral("a b"), QStringLiteral("p/w?")};
    const QString legacy = link("") + QStringLiteral("/live/a b/p/w?/");
    const QString other = QStringLiteral("http://h/elsewhere.ts");
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "refresh of all" : "card refresh");
        // The former holder goes before the preferences are emptied, so that it cannot write into
        // or read from the store meant for the next round.
        holder.reset();
        for (const QString &key : prefs.keys())
            prefs.remove(key);
        PlaylistRegistry::resetCachesForTests();
        catalogueListCaches().clear();
        runTask(service.addXtreamPlaylist(login, [] { return false; }, QStringLiteral("X")));
        const QString id = PlaylistRegistry::loadPlaylists().last().id;
        // The foreign address stands first among the favourites and in the middle of the recents,
        // so the checks below also prove that a rewritten address keeps its place.
        saveFavoriteChannels(OrderedTextSet::fromList({other, legacy + QStringLiteral("12.ts")}));
        saveRecentChannels({legacy + QStringLiteral("13.ts"), other, legacy + QStringLiteral("12.ts")});
        recordChannelItemUse(id, legacy + QStringLiteral("12.ts"));
        recordChannelItemUse(id, legacy + QStringLiteral("12.ts"));
        // The merged catalogue's usage lies under a key of its own and is not in use here, with a
        // single playlist active. Its addresses have to be rewritten all the same.
        recordChannelItemUse(kMixCatalogueKey, legacy + QStringLiteral("13.ts"));

        ChannelsHolder &h = makeHolder();
        if (all)
            runTask(h.refreshAllPlaylists());
        else
            EXPECT_TRUE(runTask(h.refreshPlaylist(id)));

        const ChannelListPtr channels = h.state().channels;
        ASSERT_EQ(channels->length(), 2);
        const QString news = channels->at(0)->url();
        const QString sport = channels->at(1)->url();
        EXPECT_EQ(news, link("") + QStringLiteral("/live/a%20b/p%2Fw%3F/12.ts"));
        EXPECT_EQ(h.state().favouriteUrls->toList(), (QStringList{other, news}));
        EXPECT_EQ(*h.state().recentUrls, (QStringList{sport, other, news}));
        EXPECT_EQ(favoriteChannelUrls().toList(), (QStringList{other, news}));
        EXPECT_EQ(recentChannelUrls(), (QStringList{sport, other, news}));
        const UsageMapPtr usage = UsageStore::liveItemUsage(id);
        // One entry means that the old address was replaced, not kept beside the new one.
        ASSERT_EQ(usage->size(), 1u);
        ASSERT_TRUE(usage->contains(news));
        // The channel was used twice just before, and the limit of 1.5 tells two kept uses from
        // one.
        EXPECT_GT(usage->at(news).decayedScore(appClock().nowMicros()), 1.5); // both plays kept
        EXPECT_EQ(h.state().itemUsage, usage);
        EXPECT_TRUE(UsageStore::liveItemUsage(kMixCatalogueKey)->contains(sport));
    }
}

TEST_F(ChannelsHolderTest, RemovingAnInactiveOneKeepsTheList)
{
    const auto [a, b] = twoPlaylistsFirstShown();
    ChannelsHolder &h = *holder;
    h.selectCategory(QStringLiteral("G"));
    const ChannelListPtr before = h.state().channels;
    runTask(h.removePlaylist(b));
    // The same list object, not merely an equal one: removing a playlist that is not shown must
    // not reload the channels, and the selection stays with them.
    EXPECT_EQ(h.state().channels, before);
    EXPECT_EQ(h.state().selectedCategory, QStringLiteral("G"));
    EXPECT_EQ(h.state().playlists->size(), 1);
    // The purge after the frame.
    EXPECT_TRUE(pumpUntil([&] { return channelRows(b) == 0; }));
}

TEST_F(ChannelsHolderTest, AClosedHolderNoLongerPublishesReloadsOrRefreshes)
{
    storeM3u("/a", 2);
    ChannelsHolder &h = makeHolder();
    h.close();
    published.clear();
    runTask(h.reloadChannels());
    // The future still has to finish after close(), or a caller waiting for it would hang; it just
    // may not publish anything.
    QFuture<void> all = h.ensureLoaded();
    ASSERT_TRUE(pumpUntil([&] { return all.isFinished(); }));
    EXPECT_TRUE(published.empty());
}

TEST_F(ChannelsHolderTest, RemovingTheLastPlaylistGivesTheInitialState)
{
    const QString a = storeM3u("/a", 2);
    ChannelsHolder &h = makeHolder();
    runTask(h.removePlaylist(a));
    // Without playlists the state is compared as a whole with the initial one, so a leftover key,
    // list or usage map of the removed playlist would show.
    EXPECT_EQ(h.state(), ChannelsState::initial());
    // The library's data of the playlist goes through the owner the holder was given.
    EXPECT_EQ(playlistData.calls, (QStringList{QStringLiteral("forget ") + a, QStringLiteral("last")}));
    ASSERT_TRUE(pumpUntil([&] { return channelRows() == 0; }));
}

// One channel in each of these categories.
QByteArray m3uWithCategories(const QStringList &categories)
{
    // Channel Ci belongs to the i-th category, so the categories appear in the file in the order
    // given. The caller can use an order unlike the automatic one.
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < categories.size(); ++i)
        body += "#EXTINF:-1 group-title=\"" + categories[i].toUtf8() + "\",C" + QByteArray::number(i) +
                "\nhttp://h/c" + QByteArray::number(i) + ".ts\n";
    return body;
}

TEST_F(ChannelsHolderTest, SavingTheCategoryOrderKeepsOnlyThePinnedPrefix)
{
    // Automatic order: FR Sport (french), UK Films (english), then Music, News by name.
    const QStringList categories{QStringLiteral("News"), QStringLiteral("Music"), QStringLiteral("UK Films"),
                                 QStringLiteral("FR Sport")};
    server.route("GET", "/a", HttpAnswer::bytes(m3uWithCategories(categories)));
    runTask(service.addM3uPlaylist([] { return false; }, QStringLiteral("A"), link("/a")));
    const QString key = QStringLiteral("category_order_") + PlaylistRegistry::loadPlaylists().last().id;
    ChannelsHolder &h = makeHolder();
    // The stored value each time a state came out: the state goes first, the store after.
    std::vector<std::optional<QStringList>> storedAtEmit;
    QObject::connect(&h, &HolderBase::changed, [&] { storedAtEmit.push_back(prefs.getStringList(key)); });

    struct Case {
        const char *name;
        QStringList screen;
        QStringList stored;
    };
    // Only the front part that breaks the automatic order is kept. After "News" the rest, FR
    // Sport, UK Films, Music, is already in automatic order and can be left out. "Gone" has no
    // automatic place, so with it at the end no tail can be dropped and the whole list is stored.
    const Case cases[] = {
        {"one category moved to the top", {"News", "FR Sport", "UK Films", "Music"}, {"News"}},
        {"the automatic order unchanged", {"FR Sport", "UK Films", "Music", "News"}, {}},
        {"two moved up", {"Music", "News", "FR Sport", "UK Films"}, {"Music", "News"}},
        {"a category that is gone ends the automatic tail",
         {"FR Sport", "UK Films", "Music", "News", "Gone"},
         {"FR Sport", "UK Films", "Music", "News", "Gone"}},
        {"an order against the automatic one", {"UK Films", "FR Sport", "Music", "News"}, {"UK Films"}},
    };
    std::optional<QStringList> before = prefs.getStringList(key);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storedAtEmit.clear();
        h.saveCategoryOrder(c.screen);
        EXPECT_EQ(*h.state().categoryOrder, c.stored);
        // The automatic order stores an empty list, which is not the same as no value: the key
        // exists after the first save.
        EXPECT_EQ(prefs.getStringList(key), c.stored);
        // A save that leads to an equal state publishes nothing, so there may be no first entry to
        // look at.
        if (!storedAtEmit.empty()) {
            EXPECT_EQ(storedAtEmit.front(), before);
        }
        before = c.stored;
    }
    // The stored prefix orders the list as the screen had it.
    h.saveCategoryOrder({QStringLiteral("Music"), QStringLiteral("News"), QStringLiteral("FR Sport"),
                         QStringLiteral("UK Films")});
    // Closes the circle: the two pinned names, followed by the others in automatic order, give
    // back the four as the screen had them.
    EXPECT_EQ(orderCategories(categories, *h.state().categoryUsage, *h.state().categoryOrder),
              (QStringList{QStringLiteral("Music"), QStringLiteral("News"), QStringLiteral("FR Sport"),
                           QStringLiteral("UK Films")}));
}

TEST_F(ChannelsHolderTest, SavingTheCategoryOrderWithoutAKeyDoesNothing)
{
    ChannelsHolder &h = makeHolder();
    // Nothing is stored, so there is no active key to save under. Writing anyway would leave an
    // order that belongs to no playlist.
    ASSERT_FALSE(h.state().activeKey.has_value());
    h.saveCategoryOrder({QStringLiteral("News"), QStringLiteral("FR Sport")});
    EXPECT_TRUE(published.empty());
    for (const QString &stored : prefs.keys())
        EXPECT_FALSE(stored.startsWith(QStringLiteral("category_order_"))) << stored.toStdString();
}

TEST_F(ChannelsHolderTest, StoredChannelsOfTheMergedKeyAreLoadedWhenNotCached)
{
    const QString a = storeM3u("/a", 2);
    const QString b = storeM3u("/b", 3);
    saveFavoriteChannels(OrderedTextSet::fromList({QStringLiteral("http://h/b1"), QStringLiteral("http://h/a0")}));
    struct Case {
        const char *name;
        QStringList active;
        qsizetype loaded;
    };
    // A count of 0 marks the case in which no load may start: the list of a single playlist is
    // taken only from the cache, which is empty here.
    const Case cases[] = {
        {"mix: the merged list is loaded", {a, b}, 5},
        {"one playlist: only the cache is read", {a}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistRegistry::saveActiveIds(c.active);
        // The adds left their lists in the cache. They are dropped before the holder is made, or
        // it would find them there and nothing would have to be loaded.
        catalogueListCaches().clear();
        published.clear();
        ChannelsHolder &h = makeHolder();
        EXPECT_EQ(h.state().favouriteUrls->toList(),
                  (QStringList{QStringLiteral("http://h/b1"), QStringLiteral("http://h/a0")}));
        if (c.loaded > 0) {
            ASSERT_TRUE(pumpUntil([&] { return h.state().channels->length() == c.loaded; }));
            EXPECT_EQ(h.state().activeKey, QStringLiteral("mix"));
            EXPECT_EQ(h.state().channels, cachedChannelList(QStringLiteral("mix")));
            EXPECT_FALSE(h.state().loading);
        } else {
            // Gives a load that should not happen 50 ms to show itself before the list is checked
            // to be still empty.
            pumpUntil([] { return false; }, 50);
            EXPECT_EQ(h.state().channels->length(), 0);
            EXPECT_TRUE(published.empty());
        }
    }
}

TEST_F(ChannelsHolderTest, RefreshAllReloadsTheChannelsOnlyWhenAnActivePlaylistWasRefreshed)
{
    struct Case {
        const char *name;
        bool activeAnswers;
    };
    const Case cases[] = {
        {"the active playlist refreshed: its new list is shown", true},
        {"only the inactive one refreshed: the list stays", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = storeM3u("/a", 1);
        const QString b = storeM3u("/b", 1);
        PlaylistRegistry::setOnlyActive(a);
        // The routes are replaced after both playlists are stored, so the new answers apply to the
        // refresh alone.
        server.route("GET", "/a", c.activeAnswers ? HttpAnswer::bytes(m3uBody(4, "a")) : HttpAnswer::status(404));
        server.route("GET", "/b", HttpAnswer::bytes(m3uBody(6, "b")));
        ChannelsHolder &h = makeHolder();
        runTask(h.reloadChannels());
        const ChannelListPtr before = h.state().channels;
        ASSERT_EQ(before->length(), 1);

        QFuture<void> all = h.ensureLoaded();
        ASSERT_TRUE(pumpUntil([&] { return all.isFinished(); }));
        // "b" gets its 6 channels in both cases, so the refresh of all did run even where the list
        // on screen stays.
        EXPECT_EQ(h.state().playlists->last().channelCount, 6);
        if (c.activeAnswers) {
            EXPECT_EQ(h.state().channels->length(), 4);
            EXPECT_EQ(h.state().channels, cachedChannelList(a));
        } else {
            // Pointer equality: the old list object is still shown, so no reload took place for a
            // playlist that is not active.
            EXPECT_EQ(h.state().channels, before);
        }
        // Both playlists go for the next case.
        runTask(h.removePlaylist(b));
        runTask(h.removePlaylist(a));
        ASSERT_TRUE(pumpUntil([&] { return channelRows(a) == 0 && channelRows(b) == 0; }));
    }
}

TEST_F(ChannelsHolderTest, ScreensReadTheStateAndStartActionsFromQml)
{
    const auto [a, b] = twoPlaylistsFirstShown();
    ChannelsHolder &h = *holder;

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("holder"), &h);
    QQmlComponent component(&engine);
    // The properties are bindings on the holder, so they also have to follow later states.
    // "toggled" has no value until the promise returned by togglePlaylist() is fulfilled, which
    // lets the test wait for it.
    component.setData(R"(
        import QtQml
        QtObject {
            property int rows: holder.channels.count
            property string key: holder.activeKey
            property string secondName: holder.playlists.get(1).name
            property var tested: holder.testedCount
            property var toggled
            function toggle(id) { holder.togglePlaylist(id).then(function (accepted) { toggled = accepted }) }
        }
    )",
                      QUrl(QStringLiteral("qrc:/channels-holder-test.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("rows").toInt(), 2);
    EXPECT_EQ(object->property("key").toString(), a);
    EXPECT_EQ(object->property("secondName").toString(), QStringLiteral("b"));
    // No link was tested, and the missing count reaches QML as undefined, which C++ reads back as
    // an invalid value and not as 0.
    EXPECT_FALSE(object->property("tested").isValid());

    QMetaObject::invokeMethod(object.get(), "toggle", Q_ARG(QVariant, QVariant(b)));
    ASSERT_TRUE(pumpUntil([&] { return object->property("toggled").isValid(); }));
    EXPECT_TRUE(object->property("toggled").toBool());
    // Nothing in the QML code assigns these two again; they change because the holder's
    // notifications make the bindings run, with the merged key and 2 + 3 channels.
    EXPECT_EQ(object->property("key").toString(), QStringLiteral("mix"));
    EXPECT_EQ(object->property("rows").toInt(), 5);
}


} // namespace
