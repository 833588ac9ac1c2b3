/*
 * Checks how film and series details are fetched from a panel, cached, and shown as a preview once
 * a debounce has run out. The fixture stores playlists 7, 8 and 9 with only 7 active, and a local
 * HTTP server plays their panel, so tests count its recorded requests to tell a cache hit from a
 * fetch. The services pick a login by the item's source or else the active key, and the preview
 * loaders sit on top of them. Time moves only when a test advances the manual scheduler, while
 * network answers still need the event loop pumped.
 */
#include "browse/info_services.h"
#include "browse/preview_loader.h"
#include "browse_fixture.h"
#include "sources/source_test_support.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

FilmPtr filmOf(const QString &id, std::optional<QString> source = std::nullopt)
{
    // Only rows read from the catalogue carry a source.
    const QStringList columns{"id", "name", "extension", "poster", "category", "rating", "added_at", "source"};
    // The values pair with the column names by position, so a column added or moved needs the same
    // change in both lists.
    return Film::fromRow(DbRow::of(columns, {id, QStringLiteral("F ") + id, QStringLiteral("mp4"), DbValue{}, DbValue{},
                                             DbValue{}, DbValue{}, dbValue(source)}));
}

SeriesPtr seriesOf(const QString &id, std::optional<QString> source = std::nullopt)
{
    const QStringList columns{"id", "name", "cover", "category", "rating", "added_at", "source"};
    // A series row has no extension column and calls its picture "cover", so it cannot share the
    // film's column list.
    return Series::fromRow(
        DbRow::of(columns, {id, QStringLiteral("S ") + id, DbValue{}, DbValue{}, DbValue{}, DbValue{}, dbValue(source)}));
}

QString queryValue(const HttpRequestRecord &request, const char *name)
{
    // Full decoding turns an escaped %26 back into an ampersand, so the password "pass&8" compares
    // as it was stored. A missing parameter gives an empty string.
    return QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// Each test starts with new services, and so with empty caches and a request count of zero.
class InfoTest : public StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        // The registry keeps its caches outside the fixture, so they are reset before the
        // playlists are saved and again in TearDown, or one test's playlists could show up in the
        // next.
        PlaylistRegistry::resetCachesForTests();
        setAppScheduler(&scheduler);
        QList<Playlist> list;
        for (const QString id : {"7", "8", "9"})
            list.append(Playlist{id, QStringLiteral("P") + id, PlaylistSourceType::xtream, std::nullopt, 0, std::nullopt});
        PlaylistRegistry::savePlaylists(list);
        // One active playlist makes its id the active key, which is why cache keys below begin
        // with "7:". With 7 and 8 both active the key is "mix", which names no single login.
        PlaylistRegistry::saveActiveIds({"7"});
        // 9 has no stored login.
        for (const QString id : {"7", "8"})
            runTask(PlaylistRegistry::saveCredentials(
                id, {server.url("/").toString(), QStringLiteral("user ") + id, QStringLiteral("pass&") + id}));
        // The spaces around the plot are deliberate: the tests expect "A plot", so the parsing has
        // to trim it.
        panel.on(QStringLiteral("get_vod_info"), HttpAnswer::json(R"({"info":{"plot":"  A plot "}})"));
        panel.on(QStringLiteral("get_series_info"),
                 HttpAnswer::json(R"({"info":{"plot":"P"},"episodes":{"1":[{"id":"e1"},{"id":"e2"}]}})"));
    }
    void TearDown() override
    {
        // The scheduler is a member of this fixture, so the application must let go of it before
        // the fixture is destroyed.
        setAppScheduler(nullptr);
        PlaylistRegistry::resetCachesForTests();
        StoresTest::TearDown();
    }

    // Pumps until the panel has seen that many requests in all.
    bool requestsReach(int count) { return pumpUntil([&] { return panel.requests().size() >= count; }); }

    ManualScheduler scheduler;
    HttpTestServer server;
    // The panel is built on the server, so it has to be declared after it.
    FakePanel panel{server};
    FilmInfoService films;
    SeriesInfoService series;
};

TEST_F(InfoTest, KeysAndLogins)
{
    // The key is made of the active key and the whole id: source 8 does not replace the 7, and the
    // "8~" prefix stays.
    EXPECT_EQ(filmInfoCacheKey(*filmOf("8~123", QStringLiteral("8"))), QStringLiteral("7:8~123"));
    const struct {
        const char *name;
        QStringList active;
        std::optional<QString> source;
        std::optional<QString> user;
    } cases[] = {
        {"no source: the active key's login", {"7"}, std::nullopt, QStringLiteral("user 7")},
        {"the source wins over the key", {"7"}, QStringLiteral("8"), QStringLiteral("user 8")},
        {"the source also under mix", {"7", "8"}, QStringLiteral("8"), QStringLiteral("user 8")},
        {"mix without a source: none", {"7", "8"}, std::nullopt, std::nullopt},
        {"a playlist without a login: none", {"7"}, QStringLiteral("9"), std::nullopt},
    };
    for (const auto &c : cases) {
        PlaylistRegistry::saveActiveIds(c.active);
        const std::optional<XtreamCredentials> login = xtreamCredentialsForSource(c.source);
        // Comparing optionals lets one line cover both outcomes: a case without a login expects
        // nullopt, not an empty user name.
        EXPECT_EQ(login ? std::optional<QString>(login->username) : std::nullopt, c.user) << c.name;
    }
    // No playlist, so no active key.
    PlaylistRegistry::savePlaylists({});
    EXPECT_FALSE(xtreamCredentialsForSource(std::nullopt));
    EXPECT_EQ(filmInfoCacheKey(*filmOf("5")), QStringLiteral(":5"));
}

TEST_F(InfoTest, AFilmAsksItsOwnPanelForItsBareIdOrNothingWithoutALogin)
{
    const struct {
        const char *name;
        QStringList active;
        FilmPtr film;
        bool asks;
    } cases[] = {
        {"a playlist without a login", {"7"}, filmOf("1", QStringLiteral("9")), false},
        {"mix without a source", {"7", "8"}, filmOf("8~1"), false},
        {"a merged film with its source", {"7", "8"}, filmOf("8~123", QStringLiteral("8")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistRegistry::saveActiveIds(c.active);
        // Requests add up over the cases, so each case is measured against the count before it.
        const qsizetype before = panel.requests().size();
        const FilmInfo info = runTask(films.filmInfo(c.film));
        ASSERT_EQ(panel.requests().size(), before + (c.asks ? 1 : 0));
        if (!c.asks) {
            EXPECT_EQ(info, FilmInfo{});
            continue;
        }
        EXPECT_EQ(info.plot, QStringLiteral("A plot"));
        const HttpRequestRecord request = panel.requests().last();
        EXPECT_EQ(queryValue(request, "action"), QStringLiteral("get_vod_info"));
        // The merged id "8~123" is asked for as "123", since the prefix means nothing to the
        // panel, and the login is that of 8 although two playlists are active.
        EXPECT_EQ(queryValue(request, "vod_id"), QStringLiteral("123"));
        EXPECT_EQ(queryValue(request, "username"), QStringLiteral("user 8"));
        EXPECT_EQ(queryValue(request, "password"), QStringLiteral("pass&8"));
    }
}

TEST(InfoCaches, FilmsLeaveInInsertionOrderSeriesByLeastRecentUse)
{
    // The film cache holds 40, so ids 0 to 39 fill it exactly. Adding "40" drops "0" in spite of
    // the hit, and adding "41" drops "1" in spite of its new value.
    FilmInfoCache films;
    for (int i = 0; i < 40; ++i)
        films.put(QString::number(i), FilmInfo{});
    // A hit does not save the first inserted; replacing a value keeps its place.
    EXPECT_TRUE(films.find(QStringLiteral("0")));
    films.put(QStringLiteral("1"), FilmInfo{.plot = QStringLiteral("new")});
    films.put(QStringLiteral("40"), FilmInfo{});
    EXPECT_EQ(films.size(), 40);
    EXPECT_FALSE(films.contains(QStringLiteral("0")));
    EXPECT_EQ(films.find(QStringLiteral("1"))->plot, QStringLiteral("new"));
    films.put(QStringLiteral("41"), FilmInfo{});
    EXPECT_FALSE(films.contains(QStringLiteral("1")));

    // The series cache holds 24. Taking "0" leaves it in the cache and moves it behind "1", so "1"
    // is the oldest when "24" arrives.
    SeriesInfoCache series;
    for (int i = 0; i < 24; ++i)
        series.put(QString::number(i), SeriesInfo::empty());
    EXPECT_TRUE(series.take(QStringLiteral("0")));
    series.put(QStringLiteral("24"), SeriesInfo::empty());
    EXPECT_EQ(series.size(), 24);
    EXPECT_TRUE(series.contains(QStringLiteral("0")));
    EXPECT_FALSE(series.contains(QStringLiteral("1")));
}

TEST_F(InfoTest, SeriesAreCachedByTheirKeyTheLeastRecentlyUsedGoFirstAndFailuresAreNot)
{
    for (int i = 0; i < 24; ++i)
        runTask(series.seriesInfo(seriesOf(QString::number(i))));
    ASSERT_EQ(panel.requests().size(), 24);
    // A hit asks nothing and becomes the most recently used; the 25th pushes out "1".
    runTask(series.seriesInfo(seriesOf("0")));
    runTask(series.seriesInfo(seriesOf("24")));
    ASSERT_EQ(panel.requests().size(), 25);
    // Without the earlier hit "0" would have been the one pushed out, and this call would make a
    // 26th request.
    runTask(series.seriesInfo(seriesOf("0")));
    EXPECT_EQ(panel.requests().size(), 25);
    EXPECT_FALSE(series.cache().contains(QStringLiteral("7:1")));

    panel.on(QStringLiteral("get_series_info"), HttpAnswer::status(500));
    EXPECT_THROW(runTask(series.seriesInfo(seriesOf("30"))), HttpStatusError);
    EXPECT_FALSE(series.cache().contains(QStringLiteral("7:30")));
    EXPECT_THROW(runTask(series.seriesInfo(seriesOf("30"))), HttpStatusError);
    // Both failed calls reached the panel, 25 + 2 = 27, so the failure was not remembered.
    EXPECT_EQ(panel.requests().size(), 27);

    // Mix without a source: the empty value, no request, nothing cached.
    PlaylistRegistry::saveActiveIds({"7", "8"});
    EXPECT_TRUE(runTask(series.seriesInfo(seriesOf("31"))).sharesEpisodesWith(SeriesInfo::empty()));
    EXPECT_EQ(panel.requests().size(), 27);
    EXPECT_FALSE(series.cache().contains(QStringLiteral("mix:31")));
}

TEST_F(InfoTest, EveryEpisodeNamesTheSeriesPlaylist)
{
    const struct {
        const char *name;
        SeriesPtr series;
        QString playlist;
    } cases[] = {
        {"its own source", seriesOf("8~4", QStringLiteral("8")), QStringLiteral("8")},
        {"else the active key", seriesOf("4"), QStringLiteral("7")},
    };
    for (const auto &c : cases) {
        const SeriesInfo info = runTask(series.seriesInfo(c.series));
        ASSERT_EQ(info.episodes().size(), 2u) << c.name;
        for (const SeriesEpisode &episode : info.episodes())
            EXPECT_EQ(episode.sourcePlaylist, c.playlist) << c.name;
    }
    // The first request belongs to the first case, whose id "8~4" goes out as "4".
    EXPECT_EQ(queryValue(panel.requests().first(), "series_id"), QStringLiteral("4"));
}

TEST_F(InfoTest, ThePreviewAsksOnlyForTheLastItemAfterTheDebounce)
{
    int shown = 0;
    FilmPreviewLoader loader(films, [&] { ++shown; });
    loader.setItem(filmOf("1"));
    scheduler.advance(std::chrono::milliseconds(200));
    loader.setItem(filmOf("2"));
    // The second item restarts the wait: 549 ms after the first item, but only 349 ms after the
    // second, nothing may be asked. The next millisecond completes the 350.
    scheduler.advance(std::chrono::milliseconds(349));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.requests().isEmpty());
    EXPECT_FALSE(loader.shown());
    scheduler.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return loader.shown().has_value(); }));
    ASSERT_EQ(panel.requests().size(), 1);
    EXPECT_EQ(queryValue(panel.requests().first(), "vod_id"), QStringLiteral("2"));
    EXPECT_EQ(loader.shown()->plot, QStringLiteral("A plot"));

    // Back to a cached film: shown at once, no timer.
    loader.setItem(filmOf("3"));
    loader.setItem(filmOf("2"));
    // Film 3 had started a wait, and going back to film 2 must cancel it, or a request for 3 would
    // follow.
    EXPECT_FALSE(loader.isPending());
    EXPECT_EQ(loader.shown()->plot, QStringLiteral("A plot"));
    // The same id again changes nothing.
    const int before = shown;
    // This is a new film object with the same id, so the loader has to compare ids and not
    // pointers.
    loader.setItem(filmOf("2"));
    EXPECT_EQ(shown, before);
}

TEST_F(InfoTest, AStaleAnswerIsCachedButNotShown)
{
    HttpGate gate;
    // Each answer names its film, and only that of film 1 is held, so the answers arrive in the
    // reverse order of the requests.
    server.routeBy("GET", "/player_api.php", [gate](const HttpRequestRecord &request) {
        const QString id = queryValue(request, "vod_id");
        HttpAnswer answer = HttpAnswer::json(QStringLiteral(R"({"info":{"plot":"of %1"}})").arg(id).toUtf8());
        if (id == QStringLiteral("1"))
            answer.heldBy(gate);
        return answer;
    });
    FilmPreviewLoader loader(films);
    loader.setItem(filmOf("1"));
    scheduler.advance(kPreviewDebounce);
    // Film 1's request must have reached the server before the item changes, so that its answer
    // really is overtaken.
    ASSERT_TRUE(requestsReach(1));
    loader.setItem(filmOf("2"));
    scheduler.advance(kPreviewDebounce);
    ASSERT_TRUE(pumpUntil([&] { return loader.shown().has_value(); }));
    EXPECT_EQ(loader.shown()->plot, QStringLiteral("of 2"));
    gate.release();
    // The cache entry proves the late answer has been handled; checking the shown plot any earlier
    // would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return films.cache().contains(QStringLiteral("7:1")); }));
    EXPECT_EQ(loader.shown()->plot, QStringLiteral("of 2"));
}

TEST_F(InfoTest, AFailureShowsNoDetailsAndIsAskedAgain)
{
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::status(500));
    FilmPreviewLoader loader(films);
    // Film 2 comes between because setting the same id twice in a row does nothing. The return to
    // film 1 makes the third request, as its failure left nothing in the cache.
    for (const char *id : {"1", "2", "1"}) {
        loader.setItem(filmOf(id));
        scheduler.advance(kPreviewDebounce);
        ASSERT_TRUE(pumpUntil([&] { return loader.shown().has_value(); }));
        // After a failure the loader holds an empty value, which differs from holding none: the
        // wait is over, but there are no details.
        EXPECT_EQ(*loader.shown(), FilmInfo{});
    }
    EXPECT_EQ(panel.requests().size(), 3);
    EXPECT_EQ(films.cache().size(), 0);
}

TEST_F(InfoTest, ALoaderThatGoesAsksNothing)
{
    auto loader = std::make_unique<SeriesPreviewLoader>(series);
    loader->setItem(seriesOf("1"));
    EXPECT_TRUE(loader->isPending());
    loader.reset();
    // The wait that was pending runs out after the loader is gone, and must neither ask nor touch
    // it.
    scheduler.advance(kPreviewDebounce);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.requests().isEmpty());
}

TEST_F(InfoTest, ASilentPanelEndsInTheFailurePath)
{
    HttpGate never;
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::json("{}").heldBy(never));
    // Starting from the service's own options and shortening only the receive timeout keeps the
    // rest of the client as it is in use, while the test waits 200 ms.
    HttpClientOptions quick = FilmInfoService::infoClientOptions();
    EXPECT_EQ(quick.receiveTimeoutMs, kInfoReceiveTimeoutMs);
    quick.receiveTimeoutMs = 200;
    FilmInfoService impatient(quick);
    // The service passes the timeout on as an exception, whereas the loader below turns the same
    // failure into empty details.
    EXPECT_THROW(runTask(impatient.filmInfo(filmOf("1"))), HttpTimeoutError);
    FilmPreviewLoader loader(impatient);
    loader.setItem(filmOf("2"));
    scheduler.advance(kPreviewDebounce);
    ASSERT_TRUE(pumpUntil([&] { return loader.shown().has_value(); }));
    EXPECT_EQ(*loader.shown(), FilmInfo{});
    never.release();
}

} // namespace
