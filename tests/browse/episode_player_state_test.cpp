/*
 * Tests the page that plays one episode of a series and goes on to its neighbours, by stepping or
 * when an episode ends. A test builds the page over a series of two seasons with two episodes each
 * and takes the view it offers to the player. It then calls that view's callbacks directly or lets
 * a controller with a fake player drive them, and reads the progress back from the store. Each
 * view stays bound to the episode it was made for, so the view a callback comes from decides where
 * progress lands.
 */
#include "browse/episode_player_state.h"
#include "browse/play_addresses.h"
#include "library/usage_store.h"
#include "player/controller_harness.h"
#include "support/log_capture.h"
#include "vod_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Holds the series and its details as members, so the pages a test builds share them. A test that
// wants other details has to replace them before it calls page().
class EpisodePlayer : public VodTest {
protected:
    std::unique_ptr<EpisodePlayerState> page(const QString &episodeId, std::optional<qint64> start = std::nullopt)
    {
        return std::make_unique<EpisodePlayerState>(series, details, episode(episodeId), start, screen);
    }
    SeriesEpisode episode(const QString &id) const
    {
        for (const SeriesEpisode &e : details.episodes()) {
            if (e.id == id)
                return e;
        }
        // An id the details lack still gives an episode instead of failing the lookup; the ids
        // used in these tests are all found above.
        return testEpisode(id, 9, 9);
    }
    std::optional<PlaybackProgress> progressOf(const QString &id) const
    {
        return WatchProgressStore::readEpisodeProgress(episodeRef(episode(id)));
    }
    // A player over the page's views, following every step of the page.
    static void attach(ControllerHarness &h, EpisodePlayerState &player)
    {
        h.controller->start(player.playerView());
        // The page is the connection's context, so the link ends with the page. The lambda refers
        // to the harness too: in the tests the harness is declared after the page and is destroyed
        // first, so the page must not step once the harness is gone.
        QObject::connect(&player, &EpisodePlayerState::viewChanged, &player,
                         [&h, &player] { h.controller->update(player.playerView()); });
    }
    // The episode (of 2400 s) plays and reports the position once.
    static void reportAt(ControllerHarness &h, qint64 seconds)
    {
        // The wait of 11 s matters: a position seen after 5 s is still held back in the stepping
        // test below, while one seen after 11 s goes to the store. Times are microseconds, so 2400
        // * kSecond is 2400000000.
        h.play(1 * kSecond);
        h.fake->reportDuration(2400 * kSecond);
        h.scheduler.advance(11s);
        h.fake->reportPosition(seconds * kSecond);
    }
    double seriesScore() const { return UsageStore::seriesItemUsage()->at(series->id()).score(); }
    QString openOf(const QString &id, std::optional<qint64> start = std::nullopt) const
    {
        // The expected text must match the fake's log line exactly: a start of 600 s ends it with
        // start=600000000, and no start leaves that part out. The address is dereferenced
        // unchecked, so the episode has to have one.
        const QString url = *episodePlayUrl(episode(id));
        return start ? QStringLiteral("open %1 start=%2").arg(url).arg(*start) : QStringLiteral("open ") + url;
    }

    SeriesPtr series = testSeries(QStringLiteral("7~40"), QStringLiteral("7"), QStringLiteral("Crime"));
    SeriesInfo details = testSeriesInfo({2, 2});
};

} // namespace

TEST_F(EpisodePlayer, StartsFullScreenCountsTheSeriesAndShowsItsTitle)
{
    auto player = page(QStringLiteral("s1e1"));
    player->start();
    EXPECT_TRUE(player->fullscreenRequest()->pending());
    // One start counts 1 for the series and 2 for its category, so counting twice would show here.
    EXPECT_NEAR(seriesScore(), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(UsageStore::seriesCategoryUsage()->at(QStringLiteral("Crime")).score(), 2.0);
    EXPECT_EQ(player->title(), QStringLiteral("Show 7~40 · S1·E1"));
    EXPECT_TRUE(player->playable());

    SeriesEpisode titled = episode(QStringLiteral("s2e2"));
    titled.title = QStringLiteral("The End");
    // An episode with a title of its own gets it as a third part; s1e1 below and above has none
    // and stops after its number.
    EXPECT_EQ(episodePlayerTitle(*series, titled), QStringLiteral("Show 7~40 · S2·E2 · The End"));

    const PlayerView view = player->playerView();
    EXPECT_EQ(view.channel.url, *episodePlayUrl(episode(QStringLiteral("s1e1"))));
    ASSERT_TRUE(view.vod);
    EXPECT_EQ(view.vod->kind, VodKind::episode);
    EXPECT_TRUE(view.vod->isEpisode);
    EXPECT_EQ(view.vod->item, player->title());
    EXPECT_EQ(view.fullscreenRequest, player->fullscreenRequest());
    // The view reaches the screen through its callback: going back makes the screen count one
    // leave.
    view.onBack();
    EXPECT_EQ(screen.leaves, 1);
}

TEST_F(EpisodePlayer, TheEndsOfTheSeriesHaveNoStepControls)
{
    const struct {
        QString episode;
        bool previous;
        bool next;
    } cases[] = {{"s1e1", false, true}, {"s1e2", true, true}, {"s2e1", true, true}, {"s2e2", true, false}};
    for (const auto &c : cases) {
        auto player = page(c.episode);
        const PlayerView view = player->playerView();
        // An empty callback stands for a missing control, so the callbacks have to agree with
        // hasPrevious() and hasNext(). The rows s1e2 and s2e1 have both, because stepping crosses
        // the season's end.
        EXPECT_EQ(bool(view.vod->onPreviousEpisode), c.previous) << c.episode.toStdString();
        EXPECT_EQ(bool(view.vod->onNextEpisode), c.next) << c.episode.toStdString();
        EXPECT_EQ(player->hasPrevious(), c.previous);
        EXPECT_EQ(player->hasNext(), c.next);
    }
}

TEST_F(EpisodePlayer, SteppingStartsTheTargetAtItsResumePointAndCountsAgain)
{
    // Stored before the page steps: 300 s is a resume point, while the 20 s below lie under the 30
    // s limit and count as none.
    storeEpisodeProgress(episode(QStringLiteral("s2e1")), 300, 2400);
    storeEpisodeProgress(episode(QStringLiteral("s1e1")), 20, 2400);
    auto player = page(QStringLiteral("s1e2"), 600 * kSecond);
    player->start();
    ControllerHarness h;
    attach(h, *player);
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")).last(), openOf(QStringLiteral("s1e2"), 600 * kSecond));

    h.play(601 * kSecond);
    h.fake->reportDuration(2400 * kSecond);
    // Five seconds are too few for the next report to be due, so 700 s stays with the player until
    // the step brings it out. That is the moment when the position could land under the wrong
    // episode.
    h.scheduler.advance(5s);
    h.fake->reportPosition(700 * kSecond); // not reported yet: the player's last report follows

    // The player's next button, across the season's end.
    player->playerView().vod->onNextEpisode();
    EXPECT_EQ(player->currentEpisode().id, QStringLiteral("s2e1"));
    EXPECT_EQ(player->currentStart(), 300 * kSecond);
    // The last report of the episode left stays with it; the target's progress is untouched.
    EXPECT_EQ(progressOf(QStringLiteral("s1e2")), (PlaybackProgress{700 * kSecond, 2400 * kSecond, false}));
    EXPECT_EQ(progressOf(QStringLiteral("s2e1")), (PlaybackProgress{300 * kSecond, 2400 * kSecond, false}));
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")).last(), openOf(QStringLiteral("s2e1"), 300 * kSecond));
    // 1 from start() and 1 from the step: an episode reached by stepping counts for the series
    // like an opened one.
    EXPECT_NEAR(seriesScore(), 2.0, 1e-6);
    EXPECT_TRUE(screen.questions.isEmpty());

    // Back twice: below 30 s the first episode starts from the beginning.
    player->stepToPrevious();
    player->stepToPrevious();
    EXPECT_EQ(player->currentEpisode().id, QStringLiteral("s1e1"));
    EXPECT_EQ(player->currentStart(), std::nullopt);
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")).last(), openOf(QStringLiteral("s1e1")));
    // Nothing comes before the first episode, so this step is ignored and the page stays where it
    // is.
    player->stepToPrevious();
    EXPECT_EQ(player->currentEpisode().id, QStringLiteral("s1e1"));
}

TEST_F(EpisodePlayer, ProgressIsStoredUnderTheEpisodeThenItIsRemembered)
{
    storeEpisodeProgress(episode(QStringLiteral("s1e1")), 2400, 2400, true);
    auto player = page(QStringLiteral("s1e1"));
    // 61.9 s is stored as 61: the position is cut to whole seconds, not rounded. The entry's key
    // joins playlist and episode, 7:s1e1.
    player->playerView().vod->onProgress(61 * kSecond + 900'000, 2400 * kSecond);
    const QJsonObject progress =
        QJsonDocument::fromJson(prefs.getString(QStringLiteral("series_progress"))->toUtf8()).object();
    // Replaced, without the done mark.
    EXPECT_EQ(progress.value(QStringLiteral("7:s1e1")).toObject(), (QJsonObject{{"pos", 61}, {"dur", 2400}}));
    EXPECT_EQ(WatchProgressStore::lastEpisodeOfSeries(*series), QStringLiteral("s1e1"));
}

TEST_F(EpisodePlayer, TheLastEpisodeEndsMarkedWithoutNoticeAndThePageCloses)
{
    auto player = page(QStringLiteral("s2e2"));
    // Run to its end without a player. With no next episode the finish marks s2e2, remembers it
    // for the series and leaves the page once, while the current episode stays the same.
    runTask(player->onEpisodeFinished(player->currentEpisode()));
    EXPECT_TRUE(progressOf(QStringLiteral("s2e2"))->done);
    EXPECT_EQ(WatchProgressStore::lastEpisodeOfSeries(*series), QStringLiteral("s2e2"));
    EXPECT_TRUE(screen.notices.isEmpty());
    EXPECT_EQ(screen.leaves, 1);
    EXPECT_EQ(player->currentEpisode().id, QStringLiteral("s2e2"));
}

TEST_F(EpisodePlayer, TheEndOfASeasonGoesOnWithTheNextSeasonFromItsBeginning)
{
    // A resume point that must go unused: a step would start s2e1 at 300 s, but going on after a
    // finish starts it from the beginning.
    storeEpisodeProgress(episode(QStringLiteral("s2e1")), 300, 2400);
    auto player = page(QStringLiteral("s1e2"));
    player->start();
    ControllerHarness h;
    attach(h, *player);

    // The player reaches the end: a report, then the finish.
    reportAt(h, 2399);
    h.fake->reportCompleted(true);

    EXPECT_EQ(screen.notices, (QList<std::pair<QString, int>>{{"Next episode: S2·E1", 4000}}));
    EXPECT_EQ(screen.leaves, 0);
    EXPECT_EQ(player->currentEpisode().id, QStringLiteral("s2e1"));
    EXPECT_EQ(player->currentStart(), std::nullopt);
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")).last(), openOf(QStringLiteral("s2e1")));
    // Going on after a finish counts like a step: 1 for start() and 1 for s2e1.
    EXPECT_NEAR(seriesScore(), 2.0, 1e-6);
    // The finished episode stays finished, and the next episode's own progress is untouched.
    EXPECT_TRUE(progressOf(QStringLiteral("s1e2"))->isFinished());
    EXPECT_EQ(progressOf(QStringLiteral("s2e1")), (PlaybackProgress{300 * kSecond, 2400 * kSecond, false}));

    // Later reports belong to the episode that plays now.
    reportAt(h, 40);
    // The controller got a new view when the page moved on, so the 40 s replace the 300 s of s2e1
    // and do not touch s1e2.
    EXPECT_EQ(progressOf(QStringLiteral("s2e1")), (PlaybackProgress{40 * kSecond, 2400 * kSecond, false}));
    EXPECT_TRUE(progressOf(QStringLiteral("s1e2"))->isFinished());
}

TEST_F(EpisodePlayer, TheLastReportOfAFinishedEpisodeKeepsItsWatchedMark)
{
    auto player = page(QStringLiteral("s1e1"));
    ControllerHarness h;
    attach(h, *player);
    // The stream ends while the last position seen lags far behind the stated duration.
    reportAt(h, 1200);
    // 1200 of 2400 s is only half of the episode, so the position cannot stand for a finish. The
    // finish stores the full duration as the position together with the mark, and a last report of
    // 1200 s must not replace that.
    h.fake->reportCompleted(true);
    ASSERT_EQ(player->currentEpisode().id, QStringLiteral("s1e2"));
    EXPECT_EQ(progressOf(QStringLiteral("s1e1")), (PlaybackProgress{2400 * kSecond, 2400 * kSecond, true}));
    EXPECT_FALSE(progressOf(QStringLiteral("s1e2")));
    // s1e2 is current by now but has reported nothing, so the series still remembers s1e1.
    EXPECT_EQ(WatchProgressStore::lastEpisodeOfSeries(*series), QStringLiteral("s1e1"));
}

TEST_F(EpisodePlayer, AFinishThatComesAfterAStepChangesNothingMore)
{
    auto player = page(QStringLiteral("s1e1"));
    // Taken before the step, so its callbacks belong to s1e1 whatever the page shows later.
    const PlayerView first = player->playerView();
    player->stepToNext();
    // The checks follow without any waiting, so the mark has to be stored by the time this
    // callback returns.
    first.vod->onFinished();
    // The episode that ended is marked; the page stays on the one the user chose.
    EXPECT_TRUE(progressOf(QStringLiteral("s1e1"))->done);
    EXPECT_EQ(player->currentEpisode().id, QStringLiteral("s1e2"));
    EXPECT_TRUE(screen.notices.isEmpty());
    EXPECT_EQ(screen.leaves, 0);
    EXPECT_FALSE(progressOf(QStringLiteral("s1e2")));

    // A page that is no longer shown marks the episode and goes no further.
    screen.shown = false;
    runTask(player->onEpisodeFinished(player->currentEpisode()));
    EXPECT_TRUE(progressOf(QStringLiteral("s1e2"))->done);
    EXPECT_EQ(player->currentEpisode().id, QStringLiteral("s1e2"));
    EXPECT_TRUE(screen.notices.isEmpty());
    EXPECT_EQ(screen.leaves, 0);

    // Once the page is gone its player's last report is still stored under its own episode,
    // and a late finish goes no further.
    const PlayerView second = player->playerView();
    player.reset();
    // The view outlives the page here, so its callbacks cannot rely on the page being there. The
    // plain report also replaces the done mark set above: 10 s, not done.
    second.vod->onProgress(10 * kSecond, 2400 * kSecond);
    EXPECT_EQ(progressOf(QStringLiteral("s1e2")), (PlaybackProgress{10 * kSecond, 2400 * kSecond, false}));
    second.vod->onFinished();
    EXPECT_TRUE(screen.notices.isEmpty());
    EXPECT_EQ(screen.leaves, 0);
}

// The episode's address carries the login: each segment is encoded, and neither the address
// nor the password shows in the log or the player's traces while episodes play, step and end.
TEST_F(EpisodePlayer, TheAddressIsEncodedAndNeverLoggedOrTraced)
{
    // Started before the login is saved, so the saving is watched as well.
    LogCapture log;
    // User name and password hold characters that would otherwise split the address: / becomes
    // %2F, ? becomes %3F, # becomes %23 and % becomes %25.
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("7"), {"http://panel.test", "u/7", "s3cret/?#%"}));
    auto player = page(QStringLiteral("s1e2"));
    player->start();
    EXPECT_TRUE(player->playerView().channel.url.startsWith(
        QStringLiteral("http://panel.test/series/u%2F7/s3cret%2F%3F%23%25/s1e2.")))
        << player->playerView().channel.url.toStdString();
    ControllerHarness h;
    attach(h, *player);
    reportAt(h, 2399);
    h.fake->reportCompleted(true);
    ASSERT_EQ(player->currentEpisode().id, QStringLiteral("s2e1"));
    player->stepToPrevious();
    // Without an opened stream and some traces the searches below would pass on empty text.
    ASSERT_FALSE(h.fake->logged(QStringLiteral("open")).isEmpty());
    EXPECT_FALSE(h.traces.isEmpty());
    // Encoding leaves both of these texts as they are, so they would be found in the raw and in
    // the encoded address alike.
    for (const QString &secret : {QStringLiteral("s3cret"), QStringLiteral("panel.test/series")}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(h.traces.join(QLatin1Char('\n')).contains(secret)) << secret.toStdString();
    }
}

TEST_F(EpisodePlayer, WithoutALoginNothingPlays)
{
    // The episodes now belong to playlist 8, which has no login, while the series object stays as
    // it was. The page can still be built; it answers with a text and a view without a vod part.
    details = testSeriesInfo({2}, QStringLiteral("8"));
    auto player = page(QStringLiteral("s1e1"));
    EXPECT_FALSE(player->playable());
    EXPECT_EQ(player->unavailableText(), QStringLiteral("Couldn't play this episode right now."));
    EXPECT_FALSE(player->playerView().vod);
}
