/*
 * Checks a film's details page and the pages that play a film, from the request for the details to
 * the position stored when the player closes. The details page records the film, asks a fake panel
 * and takes its labels from the stored progress; playing opens a page on the fake screen, with or
 * without a start position. The player tests hand a page's view to a controller over a fake player
 * and look at what reached the store. A last table runs the same kinds of interruption over a film
 * page and an episode page through their common PlayerViewSource interface.
 */
#include "browse/episode_player_state.h"
#include "browse/episode_rules.h"
#include "browse/film_details_state.h"
#include "browse/film_player_state.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "player/controller_harness.h"
#include "support/log_capture.h"
#include "vod_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

class FilmDetails : public VodTest {
protected:
    void SetUp() override
    {
        VodTest::SetUp();
        // The default answer for the tests here; a test that needs another one calls on() again
        // for the same action before its page asks.
        panel.on(QStringLiteral("get_vod_info"),
                 HttpAnswer::json(R"({"info":{"plot":"A <i>plot</i>","genre":"Drama","director":"D",)"
                                  R"("releasedate":"2020","duration":"01:40:00"}})"));
    }

    std::unique_ptr<FilmDetailsState> page(const FilmPtr &film)
    {
        return std::make_unique<FilmDetailsState>(*films, film, screen);
    }

    QJsonObject movieProgress() const
    {
        // With nothing stored the empty text parses to an empty object, so a lookup in it finds an
        // empty value.
        return QJsonDocument::fromJson(prefs.getString(QStringLiteral("movie_progress")).value_or(QString()).toUtf8())
            .object();
    }
};

} // namespace

TEST_F(FilmDetails, OpeningRecordsTheFilmAndShowsItsDetailsAsked)
{
    const FilmPtr film = sourcedFilm("7~123", QStringLiteral("7"), QStringLiteral("Drama"));
    auto details = page(film);
    // A new page counts as loading before anything has been asked, so it can be drawn before
    // open() runs.
    EXPECT_TRUE(details->loading());
    EXPECT_TRUE(details->rows().isEmpty());
    runTask(details->open());

    EXPECT_EQ(*films->state().recentIds, QStringList({"7~123"}));
    // The state in memory and the stored list are checked separately, since open() has to update
    // both.
    EXPECT_EQ(recentFilmIds(), QStringList({"7~123"}));
    EXPECT_DOUBLE_EQ(UsageStore::filmItemUsage()->at(QStringLiteral("7~123")).score(), 1.0);
    EXPECT_DOUBLE_EQ(UsageStore::filmCategoryUsage()->at(QStringLiteral("Drama")).score(), 2.0);

    ASSERT_EQ(panel.requests().size(), 1);
    EXPECT_FALSE(details->loading());
    // The plot keeps its tags and is passed on as it came. The facts are year, length and genre in
    // that order; the genre is used twice, as a fact and as a row.
    EXPECT_EQ(details->synopsis(), QStringLiteral("A <i>plot</i>"));
    EXPECT_EQ(details->facts(), QStringList({"2020", "01:40:00", "Drama"}));
    EXPECT_EQ(details->rows(), (QList<DetailRow>{{"Genre: ", "Drama"}, {"Director: ", "D"}}));
    // Asked directly, never from or into the previews' cache.
    EXPECT_EQ(films->infoService().cache().size(), 0);
    // Opening again finds the details already there, so the request count stays at 1.
    runTask(details->open());
    EXPECT_EQ(panel.requests().size(), 1);
}

TEST_F(FilmDetails, AFailedOrLoginlessRequestShowsEmptyDetails)
{
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::status(500));
    // Two ways to get no details: playlist 7 answers 500, and playlist 8 has no login to ask with.
    // Loading has to end in both, or the page would stay on its loading display.
    for (const FilmPtr &film : {sourcedFilm("1", QStringLiteral("7")), sourcedFilm("1", QStringLiteral("8"))}) {
        auto details = page(film);
        runTask(details->open());
        EXPECT_FALSE(details->loading());
        EXPECT_EQ(details->synopsis(), QStringLiteral("No synopsis available."));
        EXPECT_TRUE(details->rows().isEmpty());
        EXPECT_TRUE(details->facts().isEmpty());
    }
    // Only the playlist with a login was asked.
    EXPECT_EQ(panel.requests().size(), 1);
}

TEST_F(FilmDetails, AnAnswerAfterThePageClosedIsDropped)
{
    HttpGate gate;
    panel.on(QStringLiteral("get_vod_info"), HttpAnswer::json(R"({"info":{"plot":"late"}})").heldBy(gate));
    auto details = page(sourcedFilm("1", QStringLiteral("7")));
    // start() returns while the request is still out, unlike open() run to its end. Waiting for
    // the gate makes sure the page is destroyed with the request under way and not before it was
    // sent.
    details->start();
    ASSERT_TRUE(pumpUntil([&] { return gate.waiting() == 1; }));
    details.reset();
    gate.release();
    // Nothing to see but that nothing breaks once the answer lands.
    EXPECT_TRUE(pumpUntil([&] { return panel.requests().size() == 1 && gate.waiting() == 0; }));
    // One more turn of the event loop runs what the answer may have queued for the page that is
    // gone.
    QCoreApplication::processEvents();
}

TEST_F(FilmDetails, LabelsFollowTheResumeRule)
{
    const FilmPtr film = sourcedFilm("5", QStringLiteral("7"));
    auto details = page(film);
    const struct {
        qint64 position;
        qint64 duration;
        QString play;
        bool startOver;
    } cases[] = {
        {29, 6000, "Play", false},
        {30, 6000, "Resume at 00:30", true},
        {5760, 6000, "Play", false}, // 96 %: seen to the end
        {5700, 6000, "Resume at 1:35:00", true},
    };
    // One page serves all the rows, so the labels must follow the store at each call and not a
    // value kept since the page was made. 29 s is too early and 30 s resumes; 5700 of 6000 s is 95
    // % and still resumes, while 5760 is 96 % and does not. 5700 s reads 1:35:00, and a time under
    // an hour reads like 00:30.
    for (const auto &c : cases) {
        WatchProgressStore::saveMovieProgress(*film, c.position * kSecond, c.duration * kSecond);
        EXPECT_EQ(details->playLabel(), c.play) << c.position;
        EXPECT_EQ(details->canStartOver(), c.startOver) << c.position;
    }
}

TEST_F(FilmDetails, PlayResumesWithoutAQuestionAndTheLabelsFollowWhenThePlayerCloses)
{
    const FilmPtr film = sourcedFilm("5", QStringLiteral("7"));
    WatchProgressStore::saveMovieProgress(*film, 30 * kSecond, 6000 * kSecond);
    auto details = page(film);
    QSignalSpy rebuilds(details.get(), &FilmDetailsState::changed);

    // A held page stays open until closePage(), which leaves room to watch the film before the
    // details page goes on.
    screen.holdPages = true;
    details->play();
    ASSERT_EQ(screen.opened.size(), 1u);
    EXPECT_EQ(screen.opened[0].startMicros, 30 * kSecond);
    EXPECT_TRUE(screen.questions.isEmpty());
    // The film is watched to its end while the player page is open.
    FilmPlayerState player(film, 30 * kSecond, screen);
    // 5800 of 6000 s is about 97 %, past the limit for resuming. The details page must not rebuild
    // yet; it does so once, after the player page has closed.
    player.playerView().vod->onProgress(5800 * kSecond, 6000 * kSecond);
    EXPECT_EQ(rebuilds.size(), 0);
    screen.closePage();
    ASSERT_TRUE(pumpUntil([&] { return rebuilds.size() == 1; }));
    EXPECT_EQ(details->playLabel(), QStringLiteral("Play"));
    EXPECT_FALSE(details->canStartOver());

    screen.holdPages = false;
    WatchProgressStore::saveMovieProgress(*film, 60 * kSecond, 6000 * kSecond);
    // Starting over passes no start, although the 60 s just stored would give a resume point.
    details->startOver();
    ASSERT_EQ(screen.opened.size(), 2u);
    EXPECT_EQ(screen.opened[1].startMicros, std::nullopt);
}

TEST_F(FilmDetails, TheResumeQuestionDecidesTheStart)
{
    const FilmPtr resumable = sourcedFilm("5", QStringLiteral("7"));
    const FilmPtr fresh = sourcedFilm("6", QStringLiteral("7"));
    // A duration of 0 must not rule out resuming: no share of the film can be worked out from it,
    // so the 30 s decide alone.
    WatchProgressStore::saveMovieProgress(*resumable, 30 * kSecond, 0);
    const struct {
        const char *name;
        FilmPtr film;
        // Three outcomes: true resumes, false starts over, and no value means the question was
        // dismissed.
        std::optional<bool> answer;
        bool asked;
        bool opens;
        std::optional<qint64> start;
    } cases[] = {
        {"no resume point: no question", fresh, true, false, true, std::nullopt},
        {"dismissed: nothing plays", resumable, std::nullopt, true, false, std::nullopt},
        {"start over", resumable, false, true, true, std::nullopt},
        {"resume", resumable, true, true, true, 30 * kSecond},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a screen of its own, because questions and opened pages collect in it.
        FakeVodScreen fake;
        fake.answer = c.answer;
        runTask(playFilmAskingResume(&fake, c.film));
        EXPECT_EQ(fake.questions.size(), c.asked ? 1 : 0);
        if (c.asked)
            EXPECT_EQ(fake.questions[0], (QuestionTexts{"Resume playback?", "You stopped at 00:30 last time.",
                                                        "Start over", "Resume at 00:30"}));
        // This one ends the test on a mismatch, since the next check reads the first opened page.
        ASSERT_EQ(fake.opened.size(), c.opens ? 1u : 0u);
        if (c.opens)
            EXPECT_EQ(fake.opened[0].startMicros, c.start);
    }
    // The screen went away while the question was open.
    FakeVodScreen gone;
    gone.answer = true;
    // The answer says resume, but a screen that is no longer shown must not get a new page.
    gone.shown = false;
    runTask(playFilmAskingResume(&gone, resumable));
    EXPECT_TRUE(gone.opened.empty());
}

TEST_F(FilmDetails, TheFavouriteStarFollowsOnlyThisFilm)
{
    const FilmPtr film = sourcedFilm("5", QStringLiteral("7"));
    auto details = page(film);
    QSignalSpy stars(details.get(), &FilmDetailsState::favoriteChanged);
    EXPECT_EQ(details->favoriteLabel(), QStringLiteral("Add to favorites"));
    // The favourites are shared, but the page signals for its own film alone: 0 signals after film
    // 6, 1 after film 5.
    films->toggleFavoriteFilm(*sourcedFilm("6", QStringLiteral("7")));
    EXPECT_EQ(stars.size(), 0);
    details->toggleFavorite();
    EXPECT_EQ(stars.size(), 1);
    EXPECT_TRUE(details->favorite());
    EXPECT_EQ(details->favoriteLabel(), QStringLiteral("Remove from favorites"));
    // The ids stand in the order they were added.
    EXPECT_EQ(favoriteFilmIds().toList(), QStringList({"6", "5"}));
}

TEST_F(FilmDetails, ThePlayerPageWithoutALoginHasNothingToPlay)
{
    FilmPlayerState player(sourcedFilm("1", QStringLiteral("8")), std::nullopt, screen);
    player.start();
    // Full screen is requested even when there is no address to play.
    EXPECT_TRUE(player.fullscreenRequest()->pending());
    EXPECT_FALSE(player.playable());
    EXPECT_EQ(player.unavailableText(), QStringLiteral("Couldn't play this movie right now."));
    EXPECT_FALSE(player.playerView().vod.has_value());
}

TEST_F(FilmDetails, ThePlayerStoresEachReportedPositionOfTheFilm)
{
    LogCapture log;
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("7"), {"http://panel.test", "u", "pw-s3cret"}));
    // The one id appears in three forms: 7~123 in the title, 123 in the address and 7:123 as the
    // key of the stored progress.
    const FilmPtr film = sourcedFilm("7~123", QStringLiteral("7"));
    FilmPlayerState player(film, 40 * kSecond, screen);
    player.start();
    ASSERT_TRUE(player.playable());
    const PlayerView view = player.playerView();
    EXPECT_EQ(view.channel, (PlayerChannel{"Film 7~123", "http://panel.test/movie/u/pw-s3cret/123.mkv"}));
    ASSERT_TRUE(view.vod);
    EXPECT_EQ(view.vod->kind, VodKind::movie);
    // A film has no neighbours to step to and no next one to go on with, so these three callbacks
    // stay empty.
    EXPECT_FALSE(view.vod->onNextEpisode || view.vod->onPreviousEpisode || view.vod->onFinished);
    EXPECT_EQ(view.fullscreenRequest, player.fullscreenRequest());

    ControllerHarness h;
    h.controller->start(view);
    // Positions are microseconds, so 40 s gives start=40000000.
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")),
              QStringList({"open http://panel.test/movie/u/pw-s3cret/123.mkv start=40000000"}));
    h.play(41 * kSecond);
    h.fake->reportDuration(6000 * kSecond);
    h.scheduler.advance(11s);
    h.fake->reportPosition(52 * kSecond);
    EXPECT_EQ(movieProgress().value(QStringLiteral("7:123")).toObject(), (QJsonObject{{"pos", 52}, {"dur", 6000}}));
    // No time has passed since the 52 s were stored, so these 55 s wait in the player. dispose()
    // has to send them, or the last seconds before closing would be lost.
    h.fake->reportPosition(55 * kSecond);
    h.controller->dispose();
    EXPECT_EQ(movieProgress().value(QStringLiteral("7:123")).toObject(), (QJsonObject{{"pos", 55}, {"dur", 6000}}));

    view.onBack();
    view.onExitFullscreen();
    // Going back and leaving full screen both close the page, one leave each.
    EXPECT_EQ(screen.leaves, 2);
    // The address carries the password: it is never logged or traced.
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(h.traces.join(QLatin1Char('\n')).contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(h.traces.isEmpty());
}

TEST_F(FilmDetails, RetryAndReloadGoOnFromWhereTheFilmOrEpisodeWas)
{
    // Opened at its resume point of 10:00 and played on to 50:05, then interrupted.
    const FilmPtr film = sourcedFilm("7~123", QStringLiteral("7"));
    const SeriesPtr series = testSeries(QStringLiteral("7~40"));
    const SeriesInfo details = testSeriesInfo({2});
    const SeriesEpisode episode = details.episodes().at(1);
    const auto restart = [](ControllerHarness &h) { h.controller->restart(); };
    // An ASSERT inside a lambda returns from the lambda alone, so a wrong error code skips the
    // restart and the rest of the row still runs.
    const auto failThenRetry = [](ControllerHarness &h) {
        h.fake->reportError(QStringLiteral("read error"));
        ASSERT_EQ(h.controller->errorCode(), int(PlayerError::failed));
        h.controller->restart();
    };
    const struct {
        const char *name;
        bool isEpisode;
        std::function<void(ControllerHarness &)> interrupt;
        // True when the player is closed before the reopened stream gives a position; the resume
        // point is then the 3005 s seen before the interruption. The other rows play 10 s more and
        // end at 3015 s.
        bool leavesAtOnce;
        qint64 resume;
    } cases[] = {
        {"film, Retry after a failure", false, failThenRetry, false, 3015 * kSecond},
        {"film, Retry twice, the first retry failing before any report", false,
         [&](ControllerHarness &h) {
             failThenRetry(h);
             h.fake->reportDuration(6000 * kSecond);
             // A duration alone does not show that the stream plays: 45 s without a position end
             // in noResponse. The second retry must still reopen at 3005 s, although the first
             // gave no position to go on from.
             h.scheduler.advance(45s);
             ASSERT_EQ(h.controller->errorCode(), int(PlayerError::noResponse));
             h.controller->restart();
         },
         false, 3015 * kSecond},
        {"film, Reload stream while playing", false, restart, false, 3015 * kSecond},
        {"film, left after a reload before the player reports", false, restart, true, 3005 * kSecond},
        {"episode, Retry after a failure", true, failThenRetry, false, 3015 * kSecond},
        {"episode, Reload stream while playing", true, restart, false, 3015 * kSecond},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, and progress left by one row could hide a position lost in the
        // next.
        prefs.remove(QStringLiteral("movie_progress"));
        prefs.remove(QStringLiteral("series_progress"));
        std::unique_ptr<PlayerViewSource> page;
        if (c.isEpisode)
            page = std::make_unique<EpisodePlayerState>(series, details, episode, 600 * kSecond, screen);
        else
            page = std::make_unique<FilmPlayerState>(film, 600 * kSecond, screen);
        // A film's resume point is read directly, while an episode's comes from its progress
        // entry; both end up as one optional position.
        const auto resumePoint = [&]() -> std::optional<qint64> {
            if (!c.isEpisode)
                return WatchProgressStore::readMovieResumePosition(*film);
            const std::optional<PlaybackProgress> progress = WatchProgressStore::readEpisodeProgress(episodeRef(episode));
            return progress ? progress->resumePoint() : std::nullopt;
        };
        // The player plays from where it was last opened.
        ControllerHarness h;
        const auto openedAt = [&h] {
            const QString open = h.fake->logged(QStringLiteral("open")).last();
            const qsizetype at = open.indexOf(QStringLiteral("start="));
            // An open without a start counts as 0. The 6 is the length of "start=", so
            // start=600000000 gives 600000000.
            return at < 0 ? qint64(0) : open.mid(at + 6).toLongLong();
        };
        h.controller->start(page->playerView());
        ASSERT_EQ(openedAt(), 600 * kSecond);
        h.play(601 * kSecond);
        h.fake->reportDuration(6000 * kSecond);
        h.scheduler.advance(11s);
        h.fake->reportPosition(3000 * kSecond);
        // 3000 s came after 11 s and is stored; 3005 s comes 5 s later and is seen but not stored.
        // With the two apart, the check after the interruption shows that the stream reopens at
        // the position last seen and not at the stored one.
        h.scheduler.advance(5s);
        h.fake->reportPosition(3005 * kSecond);
        ASSERT_EQ(resumePoint(), 3000 * kSecond);

        c.interrupt(h);
        EXPECT_EQ(openedAt(), 3005 * kSecond);
        if (c.leavesAtOnce) {
            // The reopened stream knows its duration before it reports a position.
            h.fake->reportDuration(6000 * kSecond);
            // Closing now must leave 3005 s in the store, neither the 600 s the page was opened
            // with nor 0.
            h.controller->dispose();
        } else {
            // The fake goes on from where it was reopened: 3005 + 10 gives the 3015 s of the
            // table.
            h.play(openedAt());
            h.fake->reportDuration(6000 * kSecond);
            h.scheduler.advance(11s);
            h.fake->reportPosition(openedAt() + 10 * kSecond);
        }
        EXPECT_EQ(resumePoint(), c.resume);
    }
}
