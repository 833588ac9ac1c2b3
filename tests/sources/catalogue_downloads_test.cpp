/*
 * Runs the film, series and channel downloads against a fake panel on a local HTTP server and
 * reads the result back from the catalogue database. Each test sets the panel's answer for an
 * action, waits for the job and compares the count, the names and the current generation. A
 * successful job makes a new generation current, even an empty one; a failed job must leave the
 * old generation current and no rows of its own. Since a later answer for the same action replaces
 * the earlier one, tests first seed good data and then swap in the answer under test.
 */
#include "sources/catalogue_downloads.h"
#include "sources/source_texts.h"
#include "source_test_support.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Film i is named by prefix and number and put in category i % 3, so film 4 becomes "Film 4" in
// category 1. Both %1 markers are filled by the first arg call.
QByteArray films(int count, const char *prefix = "Film")
{
    return jsonList(count, [prefix](int i) {
        return QStringLiteral(R"({"stream_id":%1,"name":"%2 %1","category_id":%3,"added":"1700000000"})")
            .arg(i)
            .arg(QLatin1String(prefix))
            .arg(i % 3)
            .toUtf8();
    });
}

const QString kUnnamed = QStringLiteral("Unnamed");

class CatalogueDownloads : public CatalogueDbTest {
protected:
    void SetUp() override
    {
        CatalogueDbTest::SetUp();
        // The empty action stands for the login request; tests that need a refused login replace
        // this answer.
        panel.on(QString(), loginAnswer());
        // Category 1 is the one category with a name, so films of categories 0 and 2 have none to
        // show.
        panel.on(QStringLiteral("get_vod_categories"), HttpAnswer::json(R"([{"category_id":"1","category_name":"Drama"}])"));
        panel.on(QStringLiteral("get_live_categories"), HttpAnswer::json("[]"));
        panel.on(QStringLiteral("get_series_categories"), HttpAnswer::json("[]"));
    }
    void TearDown() override
    {
        CatalogueDbTest::TearDown();
    }

    // The playlist id is the same "p1" that the SQL below selects by.
    CatalogueTarget target(CatalogueKindDb kind) const { return CatalogueTarget(kind, QStringLiteral("p1")); }

    // The films catalogue holds three films of a first download.
    void seedFilms()
    {
        panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(films(3, "Old")));
        ASSERT_EQ(awaitFuture(runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies))), 3);
        ASSERT_EQ(currentNames(CatalogueKindDb::movies), QStringList({"Old 0", "Old 1", "Old 2"}));
    }

    // Declared before the panel, which is built on it and so is destroyed first.
    HttpTestServer server;
    FakePanel panel{server};
};

} // namespace

TEST_F(CatalogueDownloads, FilmsLandInPanelOrderAcrossBatches)
{
    // Chunks of these sizes do not line up with the films, so single objects arrive split across
    // reads.
    panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(films(4500)).chunked({1000, 4093}));
    EXPECT_EQ(awaitFuture(runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies))), 4500);
    const qint64 gen = currentGen(CatalogueKindDb::movies);
    // A map with one entry also shows that no rows lie under any other generation.
    EXPECT_EQ(rowsPerGen(CatalogueKindDb::movies), (std::map<qint64, qint64>{{gen, 4500}}));
    const std::vector<DbRow> rows = db().query(
        QStringLiteral("SELECT pos, id, category, added_at FROM movies WHERE playlist = 'p1' AND gen = ? ORDER BY pos"), {gen});
    // An assertion, because the fixed indexes below would run past a shorter result.
    ASSERT_EQ(rows.size(), 4500u);
    // Takes both ends and places between them, with 1999 and 2000 as neighbours, so a gap, a
    // repeat or a restarted count shows as a wrong pos or id.
    for (qint64 i : {0, 1, 1999, 2000, 4000, 4499}) {
        EXPECT_EQ(rows[size_t(i)].integer(QStringLiteral("pos")), i);
        EXPECT_EQ(rows[size_t(i)].text(QStringLiteral("id")), QString::number(i));
    }
    // Film 1 is in category 1 and gets its name; film 0 is in category 0, which the panel did not
    // list, and stores null instead of the raw id.
    EXPECT_EQ(rows[1].text(QStringLiteral("category")), QStringLiteral("Drama"));
    EXPECT_EQ(rows[0].optText(QStringLiteral("category")), std::nullopt);
    // The panel gives seconds and the database holds milliseconds: 1,700,000,000 * 1000.
    EXPECT_EQ(rows[0].integer(QStringLiteral("added_at")), 1'700'000'000'000);
}

TEST_F(CatalogueDownloads, AFailedDownloadKeepsThePreviousGenerationAndLeavesNoRows)
{
    seedFilms();
    const qint64 before = currentGen(CatalogueKindDb::movies);
    // Large enough that about 1,500 films have arrived when the transfer is cut at half its bytes,
    // so a partial write would have something to leave behind.
    const QByteArray many = films(3000, "New");
    // The failures strike at different points: in mid-transfer, at the missing last byte of a list
    // that otherwise arrives whole, in well-formed JSON of the wrong shape, in a body that is not
    // JSON, and in the status alone.
    const std::pair<HttpAnswer, const char *> failures[] = {
        {HttpAnswer::json(many).abortAfter(many.size() / 2), "cut mid-body"},
        {HttpAnswer::bytes(many.left(many.size() - 1)).untilClose(), "array never closed"},
        {HttpAnswer::json(R"({"user_info":{"auth":0},"error":"Maintenance"})"), "error object"},
        {HttpAnswer::bytes("<html>Down</html>", "text/html"), "maintenance page"},
        {HttpAnswer::json("42"), "a number"},
        {HttpAnswer::status(502), "status"},
    };
    for (const auto &[answer, name] : failures) {
        panel.on(QStringLiteral("get_vod_streams"), answer);
        // jobFailure gives "no error" for a job that succeeds, so this asks for a failure without
        // fixing its text.
        EXPECT_NE(jobFailure<AppError>(runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies))),
                  QStringLiteral("no error"))
            << name;
        EXPECT_EQ(currentGen(CatalogueKindDb::movies), before) << name;
        // Checked after every failure: just the three seeded rows remain, with nothing left under
        // an abandoned generation.
        EXPECT_EQ(rowsPerGen(CatalogueKindDb::movies), (std::map<qint64, qint64>{{before, 3}})) << name;
    }
    EXPECT_EQ(currentNames(CatalogueKindDb::movies), QStringList({"Old 0", "Old 1", "Old 2"}));
}

TEST_F(CatalogueDownloads, AStalledTransferTimesOut)
{
    seedFilms();
    const QByteArray many = films(100);
    // Half the body arrives and then nothing more, so the job has to give up on silence and not on
    // a closed connection.
    panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(many).stallAfter(many.size() / 2));
    // The limit is cut to 200 ms to keep the test short, and the error type sets a timeout apart
    // from other failures.
    const QString failure = jobFailure<HttpTimeoutError>(
        runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies), CatalogueJobLimits{.receiveTimeoutMs = 200}));
    EXPECT_EQ(failure, QStringLiteral("The server did not answer in time."));
    EXPECT_EQ(currentNames(CatalogueKindDb::movies), QStringList({"Old 0", "Old 1", "Old 2"}));
}

TEST_F(CatalogueDownloads, AnEmptyListCommitsAnEmptyGeneration)
{
    seedFilms();
    panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json("[]"));
    EXPECT_EQ(awaitFuture(runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies))), 0);
    EXPECT_TRUE(currentNames(CatalogueKindDb::movies).isEmpty());
    // The map is built from stored rows, so a current generation without rows has no entry in it.
    EXPECT_EQ(rowsPerGen(CatalogueKindDb::movies).count(currentGen(CatalogueKindDb::movies)), 0u);
}

// Films answered as none make an empty catalogue; the live list answered so is refused, so a
// panel's glitch never empties the channels.
TEST_F(CatalogueDownloads, AnAnswerOfNoneEmptiesFilmsButNotChannels)
{
    seedFilms();
    panel.on(QStringLiteral("get_live_streams"), HttpAnswer::json(R"([{"stream_id":1,"name":"One"}])"));
    // The third argument is the text for a refused login. It differs from the error expected
    // below, which shows that the list was refused and not the login.
    ASSERT_EQ(awaitFuture(runChannelDownload(panel.login(), kUnnamed, QStringLiteral("Refused."),
                                             target(CatalogueKindDb::channels)))
                  .count,
              1);
    for (const char *none : {"{}", "null", ""}) {
        panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(none));
        // The first round empties the films; the later rounds show that the other two forms are
        // accepted as none as well.
        EXPECT_EQ(awaitFuture(runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies))), 0) << none;
        panel.on(QStringLiteral("get_live_streams"), HttpAnswer::json(none));
        EXPECT_EQ(jobFailure<AppError>(runChannelDownload(panel.login(), kUnnamed, QStringLiteral("Refused."),
                                                          target(CatalogueKindDb::channels))),
                  QStringLiteral("The catalogue answer is not a list."))
            << none;
    }
    EXPECT_TRUE(currentNames(CatalogueKindDb::movies).isEmpty());
    // One channel is still there after three refused answers.
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"One"}));
}

// Only an answer complete by its own framing counts as none: a body of nothing at all that the
// connection's end closed (a panel's script that died after its status line) is a cut answer,
// so the films and series stored before stay and the job fails.
TEST_F(CatalogueDownloads, AnEmptyAnswerCountsAsNoneOnlyWhenItsFramingEndsIt)
{
    // A body ended by the closing connection has no length or end mark to prove it whole. There
    // the content must do so: {}, null and [] are complete values, while nothing or blanks could
    // be the start of anything.
    const struct {
        const char *name;
        HttpAnswer answer;
        bool none;
    } cases[] = {
        {"a length of 0", HttpAnswer::json(""), true},
        {"the end of a chunked body", HttpAnswer::json("").chunked(), true},
        {"{} closed by the connection", HttpAnswer::json("{}").untilClose(), true},
        {"null closed by the connection", HttpAnswer::json("null").untilClose(), true},
        {"[] closed by the connection", HttpAnswer::json("[]").untilClose(), true},
        {"nothing, closed by the connection", HttpAnswer::json("").untilClose(), false},
        {"blanks, closed by the connection", HttpAnswer::json(" \r\n").untilClose(), false},
    };
    const QByteArray twoSeries = R"([{"series_id":1,"name":"Old show 1"},{"series_id":2,"name":"Old show 2"}])";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded again for each case, since a case that counts as none leaves both catalogues
        // empty and the next would have nothing to lose.
        panel.on(QStringLiteral("get_vod_streams"), HttpAnswer::json(films(2, "Old")));
        ASSERT_EQ(awaitFuture(runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies))), 2);
        panel.on(QStringLiteral("get_series"), HttpAnswer::json(twoSeries));
        ASSERT_EQ(awaitFuture(runSeriesDownload(panel.login(), kUnnamed, target(CatalogueKindDb::series))), 2);

        panel.on(QStringLiteral("get_vod_streams"), c.answer);
        panel.on(QStringLiteral("get_series"), c.answer);
        // From here to the end of the loop body this string hides the films() helper, so the
        // helper has to be called above it.
        const QString films = jobFailure<AppError>(runFilmDownload(panel.login(), kUnnamed, target(CatalogueKindDb::movies)));
        const QString series = jobFailure<AppError>(runSeriesDownload(panel.login(), kUnnamed, target(CatalogueKindDb::series)));
        if (c.none) {
            EXPECT_EQ(films, QStringLiteral("no error"));
            EXPECT_EQ(series, QStringLiteral("no error"));
            EXPECT_EQ(currentNames(CatalogueKindDb::movies), QStringList());
            EXPECT_EQ(currentNames(CatalogueKindDb::series), QStringList());
        } else {
            // The failure must be the one for a cut answer, and the same for films and series.
            EXPECT_EQ(films, QStringLiteral("The catalogue answer was cut short."));
            EXPECT_EQ(series, QStringLiteral("The catalogue answer was cut short."));
            EXPECT_EQ(currentNames(CatalogueKindDb::movies), QStringList({"Old 0", "Old 1"}));
            EXPECT_EQ(currentNames(CatalogueKindDb::series), QStringList({"Old show 1", "Old show 2"}));
        }
    }
}

TEST_F(CatalogueDownloads, LiveJobChecksTheLoginFirst)
{
    // Ids are accepted as numbers and as strings, and a name of blanks counts as missing and takes
    // the fallback.
    panel.on(QStringLiteral("get_live_streams"),
             HttpAnswer::json(R"([{"stream_id":10,"name":"One"},{"stream_id":"11","name":"  "}])"));
    const ChannelDownloadResult done =
        awaitFuture(runChannelDownload(panel.login(), QStringLiteral("Sans nom"),
                                       QStringLiteral("Identifiants Xtream invalides."), target(CatalogueKindDb::channels)));
    EXPECT_EQ(done.count, 2);
    // The expiry comes with the login answer, so a channel download also brings back the account's
    // end date.
    ASSERT_TRUE(done.expiry && done.expiry->expiresAt);
    EXPECT_EQ(done.expiry->expiresAt->toMSecsSinceEpoch(), 1'900'000'000'000);
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"One", "Sans nom"}));
    const qint64 gen = currentGen(CatalogueKindDb::channels);

    // Replaces the good login set up by the fixture, while the channel list would still be
    // answered.
    panel.on(QString(), loginAnswer(R"({"auth":0})"));
    // Counted before the refused job, so that the requests it makes can be told from the earlier
    // ones.
    const int requestsBefore = int(panel.requests().size());
    EXPECT_EQ(jobFailure<InvalidCredentialsError>(runChannelDownload(panel.login(QStringLiteral("wrong")),
                                                                     QStringLiteral("Sans nom"),
                                                                     QStringLiteral("Identifiants Xtream invalides."),
                                                                     target(CatalogueKindDb::channels))),
              QStringLiteral("Identifiants Xtream invalides."));
    // Refused before any list was asked for; the old channels stay readable.
    EXPECT_EQ(panel.requests().size(), requestsBefore + 1);
    EXPECT_EQ(currentGen(CatalogueKindDb::channels), gen);
    EXPECT_EQ(currentNames(CatalogueKindDb::channels), QStringList({"One", "Sans nom"}));
}

TEST_F(CatalogueDownloads, DefaultNameFollowsTheLanguage)
{
    // Covers a name that is missing, one that is null and one that is given; only the first two
    // may take the fallback.
    panel.on(QStringLiteral("get_series"), HttpAnswer::json(R"([{"series_id":1},{"series_id":2,"name":null},{"series_id":3,"name":"Dark"}])"));
    const std::pair<bool, const char *> languages[] = {{false, "Unnamed"}, {true, "Sans nom"}};
    TestLanguage language;
    for (const auto &[french, name] : languages) {
        language.french = french;
        // The fallback is turned into text when the job is started, so the language must be set
        // first. A later change shows in the stored names only after another download.
        EXPECT_EQ(awaitFuture(runSeriesDownload(panel.login(), defaultItemName(&language), target(CatalogueKindDb::series))), 3);
        EXPECT_EQ(currentNames(CatalogueKindDb::series), QStringList({name, name, "Dark"})) << name;
    }
    // Without a language the English name is used.
    EXPECT_EQ(defaultItemName(nullptr), QStringLiteral("Unnamed"));
}
