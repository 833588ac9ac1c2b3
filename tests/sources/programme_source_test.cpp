/*
 * Runs a ProgrammeSource against a local HTTP server that plays an Xtream panel, with the playlist
 * registry and the catalogue database set up behind it. A lookup is answered from the cache, from
 * the stored guide or by the panel; four may be at the panel at once and the others wait by
 * priority. Gates hold the answers of chosen streams, so that a test can look at running and
 * waiting lookups at a known moment. Source and server share one manual clock, and moving it ages
 * cached answers and the stored guide.
 */
#include "catalogue/guide_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/catalogue_store.h"
#include "sources/playlist_registry.h"
#include "sources/programme_source.h"
#include "source_test_support.h"
#include "support/pending_task.h"
#include "support/stores.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

using namespace telvora;
using namespace telvora::test;

namespace {

// The clock counts microseconds, so a minute is 60 million.
constexpr qint64 kMinute = 60'000'000;
constexpr qint64 kHour = 60 * kMinute;

using Lookup = PendingTask<ProgrammePtr>;

// A panel whose get_short_epg answer for stream N is the programme "Show N" on from ten minutes
// ago until `endsIn` from the request; a stream with a gate is held until it opens.
class ProgrammeSourceTest : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        // Set before the stores are opened and the playlists saved, so that times read from here
        // on come from the test.
        setAppClock(&clock);
        server.setClock(&clock);
        PlaylistRegistry::resetCachesForTests();
        catalogueFolderInit();
        openCatalogueDatabase(catalogueFolderPath());
        PlaylistRegistry::savePlaylists(
            {Playlist{QStringLiteral("p1"), QStringLiteral("Panel"), PlaylistSourceType::xtream, std::nullopt, 0, {}},
             Playlist{QStringLiteral("m1"), QStringLiteral("Link"), PlaylistSourceType::m3u,
                      QStringLiteral("http://h/l.m3u"), 0, {}}});
        PlaylistRegistry::setOnlyActive(QStringLiteral("p1"));
        // Only p1 gets a login here; m1 has none until a test stores one.
        runTask(PlaylistRegistry::saveCredentials(QStringLiteral("p1"), panel.login()));
        // The handler reads the sets and gates at each request, so a test may change them after
        // SetUp.
        server.routeBy("GET", "/player_api.php", [this](const HttpRequestRecord &request) {
            const QUrlQuery query(QString::fromLatin1(request.query));
            if (query.queryItemValue(QStringLiteral("action")) != QLatin1String("get_short_epg"))
                return HttpAnswer::status(404);
            const QString stream = query.queryItemValue(QStringLiteral("stream_id"));
            HttpAnswer answer = failing.contains(stream) ? HttpAnswer::status(500) : HttpAnswer::json(listing(stream));
            // The server counts a request while its answer is held, which is how fillTurns() can
            // wait for four that have no answer yet. A failing stream can be held too.
            if (const auto gate = gates.find(stream); gate != gates.end())
                answer.heldBy(gate->second);
            return answer;
        });
    }
    void TearDown() override
    {
        // The source goes first, so that its lookups end while the clock, the server and the store
        // they may use are still there; the store and the clocks follow once the loop has run.
        source.reset();
        // Lookups still held at the panel end as cancelled once the loop runs.
        pumpUntil([] { return false; }, 100);
        catalogueStore().reset();
        server.setClock(nullptr);
        setAppClock(nullptr);
        StoresTest::TearDown();
    }

    QByteArray listing(const QString &stream) const
    {
        // An empty list is a good answer that says nothing is on, unlike the status 500 of a
        // failing stream; the cache treats the two differently.
        if (empty.contains(stream))
            return R"({"epg_listings":[]})";
        // The panel speaks in whole seconds and sends titles in Base64. With the usual 30 minutes,
        // the stop is now + 1800 and the start now - 600; "Show 1" travels as "U2hvdyAx".
        const qint64 now = clock.nowMicros() / 1'000'000;
        const QJsonObject programme{{"title", QString::fromLatin1(QStringLiteral("Show %1").arg(stream).toUtf8().toBase64())},
                                    {"start_timestamp", QString::number(now - 600)},
                                    {"stop_timestamp", QString::number(now + endsIn / 1'000'000)}};
        return QJsonDocument(QJsonObject{{"epg_listings", QJsonArray{programme}}}).toJson(QJsonDocument::Compact);
    }

    static ChannelPtr channel(const QString &stream, std::optional<QString> guideId = std::nullopt)
    {
        return std::make_shared<const Channel>(QStringLiteral("Channel ") + stream, QStringLiteral("http://h/") + stream,
                                               std::nullopt, std::nullopt, stream, std::move(guideId));
    }
    std::unique_ptr<Lookup> ask(const QString &stream, int priority, std::shared_ptr<bool> wanted = {})
    {
        // The flag is shared with the test function, so it outlives the caller's copy, and a test
        // can turn it off while the lookup waits: the source asks again when the turn comes.
        StillWanted test;
        if (wanted)
            test = [wanted] { return *wanted; };
        else
            test = [] { return true; };
        return std::make_unique<Lookup>(source->currentProgramme(channel(stream), priority, std::move(test)));
    }
    static QString titleOf(const Lookup &lookup)
    {
        // A null programme means nothing known to be on; it becomes "none", which no show here is
        // called.
        const ProgrammePtr programme = lookup.result();
        return programme ? programme->title() : QStringLiteral("none");
    }
    // The stream ids asked for, in arrival order.
    QStringList askedStreams() const
    {
        QStringList streams;
        for (const HttpRequestRecord &r : panel.requests())
            streams.append(QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("stream_id")));
        return streams;
    }
    void holdStreams(std::initializer_list<const char *> streams)
    {
        // Call this before asking, since the gate is looked up when the request arrives. A stream
        // held again gets a new, closed gate in place of the old one.
        for (const char *s : streams)
            gates[QString::fromLatin1(s)] = HttpGate();
    }
    // Throws for a stream that was not held, so a wrong name fails the test.
    void release(const char *stream) { gates.at(QString::fromLatin1(stream)).release(); }
    // Four lookups held at the panel, all running.
    std::vector<std::unique_ptr<Lookup>> fillTurns()
    {
        holdStreams({"1", "2", "3", "4"});
        std::vector<std::unique_ptr<Lookup>> running;
        // Priorities 11 to 14 come behind those the tests use for later lookups, yet a lookup that
        // already runs keeps its turn.
        for (int i = 1; i <= 4; ++i)
            running.push_back(ask(QString::number(i), 10 + i));
        EXPECT_TRUE(server.waitForRequests("/player_api.php", 4));
        EXPECT_EQ(source->runningLookups(), 4);
        return running;
    }

    ManualClock clock;
    HttpTestServer server;
    // Takes a reference to the server, which must therefore be declared above it.
    FakePanel panel{server};
    std::map<QString, HttpGate> gates;
    QSet<QString> empty;
    QSet<QString> failing;
    qint64 endsIn = 30 * kMinute;
    // Made with the fixture, before SetUp runs, so the constructor must do without the clock, the
    // playlists and the database.
    std::unique_ptr<ProgrammeSource> source = std::make_unique<ProgrammeSource>();
};

TEST_F(ProgrammeSourceTest, SixLookupsStartFourAndTheRestBySmallerPriority)
{
    auto running = fillTurns();
    holdStreams({"5", "6"});
    auto later = ask(QStringLiteral("5"), 8);
    auto sooner = ask(QStringLiteral("6"), 3);
    // Both must be in the queue before a turn is freed; otherwise 5 could get it simply because 6
    // had not joined yet.
    ASSERT_TRUE(pumpUntil([&] { return source->waitingLookups() == 2; }));
    EXPECT_EQ(panel.requests().size(), 4);

    release("2");
    ASSERT_TRUE(server.waitForRequests("/player_api.php", 5));
    // The fifth request is for stream 6: its priority 3 goes before the 8 of stream 5, although it
    // was asked later.
    EXPECT_EQ(askedStreams().at(4), "6");
    EXPECT_EQ(source->waitingLookups(), 1);
    release("3");
    ASSERT_TRUE(server.waitForRequests("/player_api.php", 6));
    EXPECT_EQ(askedStreams().at(5), "5");

    // 2 and 3 are open already; 5 and 6 have gates of their own and would hang without this.
    for (const char *stream : {"1", "4", "5", "6"})
        release(stream);
    for (auto *lookup : {running[0].get(), running[1].get(), running[2].get(), running[3].get(), later.get(), sooner.get()})
        ASSERT_TRUE(lookup->wait());
    EXPECT_EQ(titleOf(*running[1]), "Show 2");
    EXPECT_EQ(titleOf(*later), "Show 5");
    EXPECT_EQ(titleOf(*sooner), "Show 6");
    EXPECT_EQ(server.maxInFlight("GET", "/player_api.php"), 4);
    EXPECT_EQ(source->runningLookups(), 0);
    EXPECT_EQ(source->waitingLookups(), 0);
}

TEST_F(ProgrammeSourceTest, AnAbandonedWaiterAsksNothingAndPassesItsTurnOn)
{
    auto running = fillTurns();
    auto wanted = std::make_shared<bool>(true);
    auto gone = ask(QStringLiteral("5"), 1, wanted);
    auto behind = ask(QStringLiteral("6"), 2);
    ASSERT_TRUE(pumpUntil([&] { return source->waitingLookups() == 2; }));
    *wanted = false;

    release("1");
    // The turn of 1 goes to stream 5 first, with priority 1. Its caller has left, so it ends
    // without a request and hands the turn to 6, which has no gate and is answered.
    ASSERT_TRUE(gone->wait());
    EXPECT_EQ(titleOf(*gone), "none");
    ASSERT_TRUE(behind->wait());
    EXPECT_EQ(titleOf(*behind), "Show 6");
    QStringList asked = askedStreams();
    // The first four run together and may arrive in any order.
    asked.sort();
    EXPECT_EQ(asked, QStringList({"1", "2", "3", "4", "6"}));
    // Cache keys are the playlist id, a colon and the stream id. Were the empty result of an
    // abandoned lookup kept, the next caller would be told that nothing is on without the panel
    // being asked.
    EXPECT_FALSE(source->isNowCached(QStringLiteral("p1:5")));
}

// Lookups hold what they share with the source; one the panel never answers must still end when
// the source goes, or it keeps the client and its transfers for ever.
TEST_F(ProgrammeSourceTest, LookupsOfASourceThatGoesEndWithoutAskingMore)
{
    auto running = fillTurns();
    auto waiting = ask(QStringLiteral("5"), 1);
    ASSERT_TRUE(pumpUntil([&] { return source->waitingLookups() == 1; }));

    source.reset();
    // The gates are still closed here, so it is the end of the source that ends the lookups, not
    // an answer.
    for (auto *lookup : {running[0].get(), running[1].get(), running[2].get(), running[3].get(), waiting.get()}) {
        ASSERT_TRUE(lookup->wait());
        EXPECT_EQ(titleOf(*lookup), "none");
    }
    // A late answer must not free a turn for stream 5: the count of requests stays at 4.
    release("1");
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(panel.requests().size(), 4);
}

TEST_F(ProgrammeSourceTest, CallersOfOneChannelShareOneRequestWhileAnyOfThemWantsIt)
{
    // Without a queue: both get the one answer.
    auto first = ask(QStringLiteral("7"), 0);
    auto second = ask(QStringLiteral("7"), 0);
    ASSERT_TRUE(first->wait());
    ASSERT_TRUE(second->wait());
    // The same object, not just an equal title.
    EXPECT_EQ(first->result(), second->result());
    EXPECT_EQ(titleOf(*second), "Show 7");
    EXPECT_EQ(askedStreams(), QStringList{"7"});

    // Queued: the caller that asked first leaves, the one that joined keeps the lookup wanted.
    auto running = fillTurns();
    auto leaving = std::make_shared<bool>(true);
    auto left = ask(QStringLiteral("8"), 0, leaving);
    auto staying = ask(QStringLiteral("8"), 5);
    // One entry for two callers: the second joined the waiting lookup instead of adding its own.
    ASSERT_TRUE(pumpUntil([&] { return source->waitingLookups() == 1; }));
    *leaving = false;
    release("3");
    ASSERT_TRUE(staying->wait());
    EXPECT_EQ(titleOf(*staying), "Show 8");
    EXPECT_EQ(askedStreams().count("8"), 1);
    // The caller that left must still come to an end, whatever result it gets.
    ASSERT_TRUE(left->wait());
}

TEST_F(ProgrammeSourceTest, AnswersAreCachedUntilTheProgrammeEndsOrFiveMinutesWithout)
{
    // Shorter than the five minutes an empty answer is kept, so the first rows can tell the end of
    // the programme from that span.
    endsIn = 3 * kMinute;
    empty.insert(QStringLiteral("20"));
    failing.insert(QStringLiteral("30"));
    struct Step {
        qint64 advance;
        const char *stream;
        const char *title;
        qsizetype requests; // in all, after the ask
    };
    // Advances add up from row to row. Show 10, asked at 0, is kept until 3:00 and asked again at
    // that very moment; the empty answer for 20, got at 3:00, is kept until 8:00. The 30 rows ask
    // twice at one time, as a failure leaves nothing in the cache.
    const Step steps[] = {
        {0, "10", "Show 10", 1},
        {3 * kMinute - 1, "10", "Show 10", 1}, // still on
        {1, "10", "Show 10", 2},               // ended: asked again
        {0, "20", "none", 3},
        {5 * kMinute - 1, "20", "none", 3},
        {1, "20", "none", 4},
        {0, "30", "none", 5}, // failures are not kept
        {0, "30", "none", 6},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.stream);
        clock.advanceMicros(step.advance);
        auto lookup = ask(QString::fromLatin1(step.stream), 0);
        ASSERT_TRUE(lookup->wait());
        EXPECT_EQ(titleOf(*lookup), step.title);
        EXPECT_EQ(panel.requests().size(), step.requests);
    }
    EXPECT_EQ(source->runningLookups(), 0);
}

TEST_F(ProgrammeSourceTest, AFullCacheDropsExpiredEntriesThenTheOlderHalf)
{
    const qint64 now = clock.nowMicros();
    // 500 entries end at this very moment, which counts as expired, and 1500 last an hour more.
    // The cache takes all 2000 without dropping any.
    for (int i = 0; i < 2000; ++i)
        source->cacheNow(QStringLiteral("k%1").arg(i), i < 500 ? now : now + kHour, nullptr);
    auto lookup = ask(QStringLiteral("1"), 0);
    ASSERT_TRUE(lookup->wait());
    // The new answer finds the cache full: 2000 less the 500 expired, plus itself, makes 1501.
    // With room made that way, no live entry goes.
    EXPECT_EQ(source->nowCacheSize(), 1501);
    EXPECT_FALSE(source->isNowCached(QStringLiteral("k499")));
    EXPECT_TRUE(source->isNowCached(QStringLiteral("k500")));

    source.reset(new ProgrammeSource);
    for (int i = 0; i < 2000; ++i)
        source->cacheNow(QStringLiteral("k%1").arg(i), now + kHour, nullptr);
    source->cacheNow(QStringLiteral("k0"), now + 2 * kHour, nullptr); // keeps its first place
    auto second = ask(QStringLiteral("2"), 0);
    ASSERT_TRUE(second->wait());
    // Nothing has expired, so the older 1000 go and the new one comes in: 1001. Caching k0 again
    // gave it a later end but not a later place, so it leaves with k1 to k999.
    EXPECT_EQ(source->nowCacheSize(), 1001);
    EXPECT_FALSE(source->isNowCached(QStringLiteral("k0")));
    EXPECT_FALSE(source->isNowCached(QStringLiteral("k999")));
    EXPECT_TRUE(source->isNowCached(QStringLiteral("k1000")));
    EXPECT_TRUE(source->isNowCached(QStringLiteral("p1:2")));
}

TEST_F(ProgrammeSourceTest, ARecentStoredGuideAnswersAndAnOldOneLeavesItToThePanel)
{
    const qint64 start = clock.nowMicros();
    const ProgrammesByChannel guide = {
        {QStringLiteral("news.uk"),
         {std::make_shared<const Programme>(QStringLiteral("Morning"), start, start + 10 * kHour),
          std::make_shared<const Programme>(QStringLiteral("Evening"), start + 10 * kHour, start + 14 * kHour)}}};
    // Imported at `start`, which is the moment the age of the guide is counted from.
    importGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("p1")), guide);

    struct Case {
        qint64 at;
        const char *stream;
        const char *guideId;
        const char *title;
        qsizetype requests;
    };
    // Times count from the import. At 10 hours Morning has ended and Evening begun, so a start is
    // inclusive and an end exclusive. The guide still answers at exactly 11 hours and is too old
    // one microsecond later. The first three rows ask for one stream at one time with different
    // results, so what the guide says must not be kept under the stream alone.
    const Case cases[] = {
        {10 * kHour, "3", "news.uk", "Evening", 0},
        {10 * kHour, "3", "other.uk", "none", 0}, // the database knows nothing: no panel either
        {10 * kHour, "3", "", "Show 3", 1},       // no guide id: the panel
        {11 * kHour, "3", "news.uk", "Evening", 1},
        {11 * kHour + 1, "3", "news.uk", "Show 3", 2},
        {12 * kHour, "4", "news.uk", "Show 4", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at / kMinute);
        clock.setMicros(start + c.at);
        const std::optional<QString> guideId =
            *c.guideId ? std::optional<QString>(QString::fromLatin1(c.guideId)) : std::optional<QString>(QString());
        const ChannelPtr ch = channel(QString::fromLatin1(c.stream), guideId);
        Lookup lookup(source->currentProgramme(ch, 0, [] { return true; }));
        ASSERT_TRUE(lookup.wait());
        EXPECT_EQ(titleOf(lookup), c.title);
        EXPECT_EQ(panel.requests().size(), c.requests);
    }
}

TEST_F(ProgrammeSourceTest, TheGuideStampIsReusedForFifteenSecondsUntilDropped)
{
    // This look starts the fifteen seconds: that there is no guide is remembered just as a stamp
    // would be, so the import below goes unseen at first.
    EXPECT_EQ(source->guideStampOf(QStringLiteral("p1")), std::nullopt);
    importGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("p1")), {});
    clock.advanceMicros(kGuideStampReuseMicros - 1);
    EXPECT_EQ(source->guideStampOf(QStringLiteral("p1")), std::nullopt);
    // Exactly fifteen seconds after the first look the stamp is read again and shows the import.
    clock.advanceMicros(1);
    ASSERT_TRUE(source->guideStampOf(QStringLiteral("p1")));
    EXPECT_EQ(source->guideStampOf(QStringLiteral("p1"))->gen, 1);

    importGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("p1")), {});
    // The second import has raised the generation to 2, but the stamp in hand still says 1 until
    // it is dropped.
    EXPECT_EQ(source->guideStampOf(QStringLiteral("p1"))->gen, 1);
    source->dropGuideStamp();
    EXPECT_EQ(source->guideStampOf(QStringLiteral("p1"))->gen, 2);
}

TEST_F(ProgrammeSourceTest, ChannelsOutsideAnXtreamPanelAskNothing)
{
    const auto m3uChannel = std::make_shared<const Channel>(
        QStringLiteral("M"), QStringLiteral("http://h/m.ts"), std::nullopt, std::nullopt, QStringLiteral("9"));
    PlaylistRegistry::setOnlyActive(QStringLiteral("m1"));
    EXPECT_EQ(runTask(source->currentProgramme(m3uChannel, 0, [] { return true; })), nullptr);
    // Not of an Xtream playlist, but with a stream id and stored credentials: the day's list asks.
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("m1"), panel.login()));
    // The two calls judge by different things: the current programme by the type of the playlist,
    // the list by the stream id and the login.
    EXPECT_EQ(runTask(source->currentProgramme(m3uChannel, 0, [] { return true; })), nullptr);
    EXPECT_EQ(runTask(source->shortEpg(m3uChannel)).size(), 1u);

    PlaylistRegistry::setOnlyActive(QStringLiteral("p1"));
    // Here the panel is active, but without a stream id there is nothing to ask it for.
    const auto noStream = std::make_shared<const Channel>(QStringLiteral("N"), QStringLiteral("http://h/n.ts"));
    EXPECT_EQ(runTask(source->currentProgramme(noStream, 0, [] { return true; })), nullptr);
    EXPECT_TRUE(runTask(source->shortEpg(noStream)).empty());
    EXPECT_EQ(panel.requests().size(), 2); // the short guide's two requests
}

TEST_F(ProgrammeSourceTest, ASilentPanelTimesOutAndTheTurnGoesOn)
{
    HttpClientOptions shortTimeOut;
    // Real milliseconds: the manual clock stands still in this test. The options are given when a
    // source is made, hence the new one.
    shortTimeOut.receiveTimeoutMs = 200;
    source.reset(new ProgrammeSource(shortTimeOut));
    holdStreams({"1", "2", "3", "4"});
    std::vector<std::unique_ptr<Lookup>> stuck;
    for (int i = 1; i <= 4; ++i)
        stuck.push_back(ask(QString::number(i), i));
    auto waiting = ask(QStringLiteral("5"), 0);
    // Stream 5 has no gate, so it is answered as soon as one of the stuck lookups times out and
    // gives up its turn.
    ASSERT_TRUE(waiting->wait());
    EXPECT_EQ(titleOf(*waiting), "Show 5");
    for (const auto &lookup : stuck) {
        ASSERT_TRUE(lookup->wait());
        EXPECT_EQ(titleOf(*lookup), "none");
    }
    EXPECT_EQ(source->runningLookups(), 0);
    // A lookup turns the time-out into "none", but shortEpg lets it through to the caller. The
    // gate of stream 1 is still closed, so this request is silent too.
    try {
        runTask(source->shortEpg(channel(QStringLiteral("1"))));
        ADD_FAILURE() << "no time-out";
    } catch (const HttpTimeoutError &) {
    }
}

} // namespace
