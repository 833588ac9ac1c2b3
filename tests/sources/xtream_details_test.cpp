/*
 * Turns panel replies about series, films and guide listings into SeriesInfo, FilmInfo and
 * Programme values and compares them field by field. The first tests hand JSON literals straight
 * to the parsing functions. The tests on the fixture XtreamDetailsClient send real requests
 * through XtreamClient and HttpClient to a fake panel on a test HTTP server, with a manual clock
 * as the application clock. There, panel.on sets the answer for an action before the client call
 * that needs it, and the recorded requests are checked afterwards.
 */
#include "sources/xtream_client.h"
#include "sources/xtream_details.h"
#include "source_test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Malformed text gives a null document and so an empty object, not an error: a typo in a literal
// shows up as missing values. A bare string cannot be made here, so tests of text replies build
// the QJsonValue themselves.
QJsonValue json(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// "season.episode id" of each episode, in order.
QStringList numbering(const SeriesInfo &info)
{
    QStringList out;
    for (const SeriesEpisode &e : info.episodes())
        out.append(QStringLiteral("%1.%2 %3").arg(e.season).arg(e.episodeNum).arg(e.id));
    return out;
}

// A QDateTime without a zone is in local time, so the result matches guide texts without a zone on
// a machine in any time zone. Milliseconds times 1000 give the microseconds that programmes use.
qint64 localMicros(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

QString b64(const char *text)
{
    return QString::fromLatin1(QByteArray(text).toBase64());
}

} // namespace

TEST(XtreamDetails, EpisodesOfTheThreeLayoutsGetSeasonsFromHintsUnlessTheyCarryTheirOwn)
{
    // Here episodes holds the expected numbering() output, in which order counts, and seasons the
    // distinct season numbers in rising order.
    struct Case {
        const char *name;
        const char *answer;
        QStringList episodes;
        QList<qint64> seasons;
    };
    // The hint is the object key, or the place of the inner list counted from 1; a key that is no
    // number ("x") and a flat list give season 1. Without episode_num, an episode takes its place
    // in its own list: in the flat list "b" stands second and becomes 1.2, although "a" before it
    // belongs to season 2. The result is sorted by season and then number, which puts "c" with its
    // own number 1 ahead of "b". Entries without a usable id and values that are no list are
    // skipped and add no season.
    const Case cases[] = {
        {"object of seasons", R"({"episodes":{"2":[{"id":"a"}]}})", {"2.1 a"}, {2}},
        {"object with an own season and a bad key",
         R"({"episodes":{"x":[{"id":"a"},{"id":7,"season":"4","episode_num":"9"}],"3":"no list"}})",
         {"1.1 a", "4.9 7"},
         {1, 4}},
        {"list of season lists", R"({"episodes":[[{"id":"a"},{"id":"b"}],[{"id":"c"}]]})", {"1.1 a", "1.2 b", "2.1 c"}, {1, 2}},
        {"own season wins over the hint", R"({"episodes":[[{"id":"a","season":5}],[{"id":"b"}]]})", {"2.1 b", "5.1 a"}, {2, 5}},
        {"flat list", R"({"episodes":[{"id":"a","season":2},{"id":"b"},{"id":null},"x",{"id":"c","episode_num":1}]})",
         {"1.1 c", "1.2 b", "2.1 a"},
         {1, 2}},
        {"no episodes", R"({"episodes":"none"})", {}, {}},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        const SeriesInfo info = SeriesInfo::fromXtreamReply(json(c.answer));
        EXPECT_EQ(numbering(info), c.episodes);
        EXPECT_EQ(info.seasons(), c.seasons);
    }
}

TEST(XtreamDetails, EpisodeAndSeriesFieldsFollowTheValueRules)
{
    // The details mix the forms a value can take: plot is missing, so description is used and
    // trimmed; the number 42 becomes the text "42"; the word "null" counts as no value; the empty
    // releaseDate gives way to release_date.
    const SeriesInfo info = SeriesInfo::fromXtreamReply(json(R"({
        "info":{"description":" Plot ","actors":42,"director":"null","releaseDate":"","release_date":"2020",
                "backdrop_path":[],"episode_run_time":45},
        "episodes":{"1":[{"id":11,"container_extension":" mkv ","title":"Pilot",
                          "info":{"movie_image":"http://i/1.jpg","plot":"P","duration_secs":"1500","rating":"7.5"}},
                         {"id":"12","info":{"duration_secs":0,"rating":0}}]}})"));
    const SeriesInfoDetails &d = info.details();
    EXPECT_EQ(d.plot, "Plot");
    EXPECT_EQ(d.cast, "42");
    EXPECT_EQ(d.director, std::nullopt);
    EXPECT_EQ(d.releaseDate, "2020");
    EXPECT_EQ(d.backdrop, std::nullopt); // an empty list is no address
    EXPECT_EQ(d.episodeRunTime, "45");
    // The size must be asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(info.episodes().size(), 2u);
    const SeriesEpisode &pilot = info.episodes()[0];
    EXPECT_EQ(pilot.id, "11");
    EXPECT_EQ(pilot.extension, "mkv");
    EXPECT_EQ(pilot.title, "Pilot");
    EXPECT_EQ(pilot.image, "http://i/1.jpg");
    // Numbers sent as text are read as numbers, here "1500" and "7.5".
    EXPECT_EQ(pilot.duration, std::chrono::seconds(1500));
    EXPECT_EQ(pilot.rating, 7.5);
    const SeriesEpisode &second = info.episodes()[1];
    // Without a container_extension the episode gets mp4.
    EXPECT_EQ(second.extension, "mp4");
    // Zero means unknown for both duration and rating of an episode, so neither is kept as a real
    // 0.
    EXPECT_EQ(second.duration, std::nullopt);
    EXPECT_EQ(second.rating, std::nullopt);

    // Tagging gives a new SeriesInfo whose episodes carry the playlist; the details stay equal and
    // the one it was made from keeps its untagged episodes.
    const SeriesInfo tagged = info.withSourcePlaylist(QStringLiteral("p9"));
    EXPECT_EQ(tagged.episodes()[1].sourcePlaylist, "p9");
    EXPECT_EQ(tagged.details(), d);
    EXPECT_EQ(info.episodes()[1].sourcePlaylist, std::nullopt);

    // A reply that is an array or a plain text has no episodes to offer and reads as an empty
    // series instead of failing.
    EXPECT_TRUE(SeriesInfo::fromXtreamReply(json("[1]")).sharesEpisodesWith(SeriesInfo::empty()));
    EXPECT_TRUE(SeriesInfo::fromXtreamReply(QJsonValue(QStringLiteral("maintenance"))).episodes().empty());
}

TEST(XtreamDetails, FilmInfoTakesTextsOnlyAndFallsBackToOtherKeys)
{
    // Film texts are stricter than series texts: the number 5 is no director here, while the
    // series reader above turns 42 into a cast. The blank plot falls back to description, and of
    // several backdrops the first is taken, trimmed.
    const FilmInfo film = FilmInfo::fromXtreamReply(json(R"({"info":{
        "plot":"  ","description":"About","cast":"A, B","director":5,"release_date":"2001",
        "duration":"01:30:00","backdrop_path":[" http://i/b.jpg ","http://i/c.jpg"],"country":"FR"}})"));
    EXPECT_EQ(film.plot, "About");
    EXPECT_EQ(film.cast, "A, B");
    EXPECT_EQ(film.director, std::nullopt);
    EXPECT_EQ(film.releaseDate, "2001");
    EXPECT_EQ(film.duration, "01:30:00");
    EXPECT_EQ(film.backdrop, "http://i/b.jpg");
    EXPECT_EQ(film.country, "FR");
    // A list in place of the info object, or a text that merely looks like JSON, gives the default
    // FilmInfo.
    EXPECT_EQ(FilmInfo::fromXtreamReply(json(R"({"info":[]})")), FilmInfo{});
    EXPECT_EQ(FilmInfo::fromXtreamReply(QJsonValue(QStringLiteral("{}"))), FilmInfo{});
}

TEST(XtreamDetails, Base64TextsDecodeOrStayAsSent)
{
    struct Case {
        QJsonValue value;
        QString text;
    };
    // Text that decodes to valid UTF-8 is decoded and trimmed: "SGk" lacks its padding but still
    // gives "Hi", and the _ in "Pz8_" stands for /, which makes three bytes 0x3F. Otherwise the
    // text comes back as sent, apart from outer blanks. A blank alone is enough to rule decoding
    // out: "TmV3cw" would give "News", but with blanks around it stays. A value that is no string
    // gives an empty text; QString treats null and empty as equal, so the check accepts either.
    const Case cases[] = {
        {b64(" Le Journal "), "Le Journal"},
        {QString::fromLatin1(QStringLiteral("Télé à la carte").toUtf8().toBase64()), "Télé à la carte"},
        {QStringLiteral("Pz8_"), "???"},              // URL-safe letters
        {QStringLiteral("SGk"), "Hi"},                // padding missing
        {QStringLiteral("SGk%3D"), "Hi"},             // percent-escaped padding
        {QStringLiteral("News at 8"), "News at 8"},   // blanks: not Base64
        {QStringLiteral(" TmV3cw "), "TmV3cw"},      // blanks again: trimmed as sent
        {QStringLiteral("/w=="), "/w=="},             // byte 0xFF is not UTF-8
        {QStringLiteral("SGk=x"), "SGk=x"},           // letters after padding
        {QStringLiteral("A"), "A"},                   // one letter too many
        {QStringLiteral("SGk%zz"), "SGk%zz"},
        {QString(), QString()},
        {QJsonValue(12), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(decodeBase64Text(c.value), c.text);
    }
}

TEST(XtreamDetails, ListingsNeedStartStopAndTitleAndComeSortedByStart)
{
    // 21:00 local time in microseconds; dividing by 1'000'000 below gives the seconds used in the
    // timestamps.
    const qint64 nine = localMicros(2026, 3, 1, 21, 0);
    // "Late" runs from 22:00 to 23:00, with one timestamp sent as text and one as a number. "Text
    // times" has the unusable timestamps "0" and "x", so start and end are read instead. The blank
    // title, the stop "tomorrow" and the bare 3 each cost an entry its place, which leaves three
    // of six. The listing is out of order on purpose, so the sort is tested too.
    const QJsonObject answer{
        {"epg_listings",
         QJsonArray{
             QJsonObject{{"title", b64("Late")}, {"start_timestamp", QString::number(nine / 1'000'000 + 3600)},
                         {"stop_timestamp", nine / 1'000'000 + 7200}, {"description", b64("Desc")}},
             QJsonObject{{"title", b64("Text times")}, {"start_timestamp", "0"}, {"start", "2026-03-01 21:00:00"},
                         {"stop_timestamp", "x"}, {"end", "2026-03-01T20:30:00Z"}},
             QJsonObject{{"title", "  "}, {"start_timestamp", "100"}, {"stop_timestamp", "200"}},
             QJsonObject{{"title", b64("No stop")}, {"start_timestamp", "100"}, {"end", "tomorrow"}},
             QJsonObject{{"title", "Plain title"}, {"start", "2026-03-01 20:00:00"}, {"end", "2026-03-01 21:00:00"},
                         {"description", ""}},
             QJsonValue(3)}}};
    const std::vector<ProgrammePtr> programmes = programmesFromEpgListing(answer);
    ASSERT_EQ(programmes.size(), 3u);
    // "Plain title" contains a blank, so it is not Base64 and stays as sent.
    EXPECT_EQ(programmes[0]->title(), "Plain title");
    EXPECT_EQ(programmes[0]->start(), localMicros(2026, 3, 1, 20, 0));
    // An empty description counts as none.
    EXPECT_EQ(programmes[0]->description(), std::nullopt);
    EXPECT_EQ(programmes[1]->title(), "Text times");
    EXPECT_EQ(programmes[1]->start(), nine);
    // The Z in the end text makes it UTC, while the start without a zone is local. On a machine
    // set to UTC this stop lies half an hour before the start, and the programme is still
    // expected.
    EXPECT_EQ(programmes[1]->stop(), QDateTime(QDate(2026, 3, 1), QTime(20, 30), Qt::UTC).toMSecsSinceEpoch() * 1000);
    EXPECT_EQ(programmes[2]->title(), "Late");
    // One hour later, in microseconds.
    EXPECT_EQ(programmes[2]->start(), nine + 3'600'000'000);
    EXPECT_EQ(programmes[2]->description(), "Desc");

    // An object where the list belongs, and an array where the object belongs, both give no
    // programmes.
    EXPECT_TRUE(programmesFromEpgListing(json(R"({"epg_listings":{}})")).empty());
    EXPECT_TRUE(programmesFromEpgListing(json("[]")).empty());
}

namespace {

class XtreamDetailsClient : public ::testing::Test {
protected:
    // The application clock is a pointer to a member of this fixture, so TearDown must reset it
    // before the fixture is destroyed.
    void SetUp() override { setAppClock(&clock); }
    void TearDown() override { setAppClock(nullptr); }

    // Gives "action/limit" for each request so far, in order. A request without a limit ends in a
    // bare slash, as in "get_simple_data_table/".
    QStringList actions() const
    {
        QStringList out;
        for (const HttpRequestRecord &r : panel.requests()) {
            const QUrlQuery q(QString::fromLatin1(r.query));
            out.append(q.queryItemValue(QStringLiteral("action")) + QLatin1Char('/') +
                       q.queryItemValue(QStringLiteral("limit")));
        }
        return out;
    }
    // A listing of programmes given as (title, start, stop) offsets in minutes from now.
    QByteArray listing(std::initializer_list<std::tuple<const char *, int, int>> programmes) const
    {
        QJsonArray list;
        // Offsets count from the manual clock at the moment of this call, so a listing built
        // before the clock moves does not move with it. Timestamps are whole seconds: an offset of
        // -10 gives now - 600.
        const qint64 now = clock.nowMicros() / 1'000'000;
        for (const auto &[title, start, stop] : programmes)
            list.append(QJsonObject{{"title", b64(title)},
                                    {"start_timestamp", QString::number(now + start * 60)},
                                    {"stop_timestamp", QString::number(now + stop * 60)}});
        return QJsonDocument(QJsonObject{{"epg_listings", list}}).toJson(QJsonDocument::Compact);
    }
    static QStringList titles(const std::vector<ProgrammePtr> &programmes)
    {
        QStringList out;
        for (const ProgrammePtr &p : programmes)
            out.append(p->title());
        return out;
    }

    // Declaration order matters: the server must exist before the panel built on it, and the
    // HttpClient before the XtreamClient that takes it.
    ManualClock clock;
    HttpTestServer server;
    FakePanel panel{server};
    HttpClient http;
    XtreamClient client{http};
};

} // namespace

TEST_F(XtreamDetailsClient, ShortGuideFallsBackToTheNextSixtyAndKeepsTheComingDay)
{
    // The 404 makes shortEpg ask again with get_short_epg and a limit of 60. Both edges of the day
    // are tested: "Ended" stops exactly now and is dropped, "Tomorrow night" starts exactly 24
    // hours ahead and is dropped, while "Tonight" at 20 hours stays.
    panel.on(QStringLiteral("get_simple_data_table"), HttpAnswer::status(404));
    panel.on(QStringLiteral("get_short_epg"),
             HttpAnswer::json(listing({{"Tomorrow night", 24 * 60, 25 * 60},
                                       {"Ended", -60, 0},
                                       {"Now", -10, 20},
                                       {"Tonight", 20 * 60, 21 * 60}})));
    const std::vector<ProgrammePtr> day = runTask(client.shortEpg(panel.login(), QStringLiteral("42")));
    EXPECT_EQ(titles(day), QStringList({"Now", "Tonight"}));
    EXPECT_EQ(actions(), QStringList({"get_simple_data_table/", "get_short_epg/60"}));
    const QUrlQuery query(QString::fromLatin1(panel.requests().last().query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("stream_id")), "42");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("username")), "user");

    // A full table is used as it is.
    panel.on(QStringLiteral("get_simple_data_table"), HttpAnswer::json(listing({{"Table", -5, 5}})));
    EXPECT_EQ(titles(runTask(client.shortEpg(panel.login(), QStringLiteral("42")))), QStringList{"Table"});
    // Two requests from the first call and one from the second: a table that arrives leaves no
    // need for get_short_epg.
    EXPECT_EQ(panel.requests().size(), 3);
}

TEST_F(XtreamDetailsClient, OnNowIsTheProgrammeRunningAtTheClockAndErrorsPassOn)
{
    // "Next" comes first in the answer, so taking the first entry would fail; "Now" is chosen
    // because it started 25 minutes ago and has 5 left.
    panel.on(QStringLiteral("get_short_epg"), HttpAnswer::json(listing({{"Next", 5, 35}, {"Now", -25, 5}})));
    const ProgrammePtr now = runTask(client.shortEpgNow(panel.login(), QStringLiteral("1")));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->title(), "Now");
    EXPECT_EQ(actions(), QStringList{"get_short_epg/2"});
    clock.advanceMicros(5 * 60'000'000); // "Now" has stopped, "Next" starts later
    // The listing is built after the clock has moved, so "Next" starts one minute after the new
    // time and nothing is running.
    panel.on(QStringLiteral("get_short_epg"), HttpAnswer::json(listing({{"Next", 1, 35}})));
    EXPECT_EQ(runTask(client.shortEpgNow(panel.login(), QStringLiteral("1"))), nullptr);

    // An error status reaches the caller here as an exception, unlike the 404 on the full table,
    // which shortEpg answers with its second request.
    panel.on(QStringLiteral("get_short_epg"), HttpAnswer::status(500));
    EXPECT_THROW(runTask(client.shortEpgNow(panel.login(), QStringLiteral("1"))), HttpStatusError);
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::status(503));
    EXPECT_THROW(runTask(client.filmInfo(panel.login(), QStringLiteral("7"))), HttpStatusError);
}

TEST_F(XtreamDetailsClient, DetailsRequestsNameTheirItemAndReadTheAnswer)
{
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::json(R"({"info":{"plot":"P"}})"));
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::json(R"({"episodes":{"1":[{"id":"e1"}]}})"));
    EXPECT_EQ(runTask(client.filmInfo(panel.login(), QStringLiteral("7"))).plot, "P");
    const SeriesInfo series = runTask(client.seriesInfo(panel.login(), QStringLiteral("9")));
    EXPECT_EQ(numbering(series), QStringList{"1.1 e1"});
    // Requests are recorded in the order sent, so index 0 is the film and index 1 the series.
    const QList<HttpRequestRecord> requests = panel.requests();
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(requests[0].query)).queryItemValue(QStringLiteral("vod_id")), "7");
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(requests[1].query)).queryItemValue(QStringLiteral("series_id")), "9");

    // JSON sent as text/html is read as JSON; a text that is not JSON is no answer.
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::bytes(R"({"info":{"plot":"Q"}})", "text/html"));
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::bytes(R"({"episodes":[{"id":"e2"}]})", "text/html"));
    panel.on(QStringLiteral("get_short_epg"), HttpAnswer::bytes(listing({{"Now", -5, 5}}), "text/html"));
    EXPECT_EQ(runTask(client.filmInfo(panel.login(), QStringLiteral("7"))).plot, "Q");
    EXPECT_EQ(numbering(runTask(client.seriesInfo(panel.login(), QStringLiteral("9")))).size(), 1);
    const ProgrammePtr now = runTask(client.shortEpgNow(panel.login(), QStringLiteral("1")));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->title(), "Now");

    // A page that arrives with a good status but is no JSON gives empty results, not an exception;
    // only the error statuses tested above throw.
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::bytes("<html>maintenance</html>", "text/html"));
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::bytes("<html>maintenance</html>", "text/html"));
    panel.on(QStringLiteral("get_short_epg"), HttpAnswer::bytes("<html>maintenance</html>", "text/html"));
    EXPECT_EQ(runTask(client.filmInfo(panel.login(), QStringLiteral("7"))), FilmInfo{});
    EXPECT_TRUE(runTask(client.seriesInfo(panel.login(), QStringLiteral("9"))).sharesEpisodesWith(SeriesInfo::empty()));
    EXPECT_EQ(runTask(client.shortEpgNow(panel.login(), QStringLiteral("1"))), nullptr);
}
