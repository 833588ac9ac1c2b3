/*
 * Exercises SeriesDetailsState from opening to playback against a fake panel that answers
 * get_series_info, a scripted screen and real stored progress. Most tests store progress or script
 * an answer first, then start a page, pump the event loop until the load ends, and check the
 * texts, rows, signals and opened players. Stored progress and the answer cache are shared between
 * pages of one test, so the order of storing and starting matters, and a test that needs a fresh
 * request uses another series id.
 */
#include "browse/series_details_state.h"
#include "library/catalogue_item_key.h"
#include "library/usage_store.h"
#include "shell/localization.h"
#include "vod_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Two seasons of two episodes; the second episode of season 1 lasts 61 s, the first 59 s.
const QByteArray kTwoSeasons = R"({"info":{"plot":"P","genre":"Drama","episode_run_time":"42"},"episodes":{)"
                               R"("1":[{"id":"a1","episode_num":1,"title":"Pilot","info":{"duration_secs":59}},)"
                               R"({"id":"a2","episode_num":2,"info":{"duration_secs":61}}],)"
                               R"("2":[{"id":"b1","episode_num":1,"info":{"duration_secs":2400}},)"
                               R"({"id":"b2","episode_num":2,"info":{"duration_secs":2400}}]}})";
// Episodes as a plain array, without season keys or episode numbers. The page is expected to treat
// them as season 1.
const QByteArray kOneSeason = R"({"episodes":[{"id":"a1"},{"id":"a2"}]})";

class SeriesDetails : public VodTest {
protected:
    // The base set-up comes first. A test that wants another answer calls panel.on again before
    // its page starts.
    void SetUp() override
    {
        VodTest::SetUp();
        panel.on(QStringLiteral("get_series_info"), HttpAnswer::json(kTwoSeasons));
    }

    // Builds a page without starting it, so a test can attach signal spies or store progress
    // first. A null argument stands for the fixture's own series.
    std::unique_ptr<SeriesDetailsState> page(const SeriesPtr &s = nullptr)
    {
        return std::make_unique<SeriesDetailsState>(*seriesHolder, s ? s : series, screen);
    }
    // Returns as soon as the load is no longer pending, which includes a failure. Callers that
    // need episodes must use an answer that succeeds.
    std::unique_ptr<SeriesDetailsState> loaded()
    {
        auto details = page();
        details->start();
        EXPECT_TRUE(pumpUntil([&] { return details->load() != SeriesDetailsState::Load::loading; }));
        return details;
    }
    // The index counts within the season being shown, not the whole series: with season 2
    // selected, row 0 is b1. An index past the end throws.
    static EpisodeRowFields rowOf(const SeriesDetailsState &details, int index)
    {
        return details.episodeRows().at(size_t(index));
    }
    // Reads the saved preference directly, so the tests see what was really written. Keys are
    // playlist and episode id, as in "7:b1"; a missing preference gives an empty object.
    QJsonObject seriesProgress() const
    {
        return QJsonDocument::fromJson(prefs.getString(QStringLiteral("series_progress")).value_or(QString()).toUtf8())
            .object();
    }

    SeriesPtr series = testSeries(QStringLiteral("7~40"), QStringLiteral("7"), QStringLiteral("Crime"));
};

} // namespace

TEST_F(SeriesDetails, OpeningRecordsTheSeriesAndLoadsItsEpisodes)
{
    auto details = page();
    // Both spies must exist before start(), or the signals sent while it runs would be missed.
    QSignalSpy focus(details.get(), &SeriesDetailsState::actionFocusWanted);
    QSignalSpy rebuilds(details.get(), &SeriesDetailsState::changed);
    details->start();
    // No event loop has run since start(), so the answer can't have arrived: the loading state,
    // the recent entry and the category score don't wait for the panel.
    EXPECT_EQ(details->statusName(), QStringLiteral("loading"));
    EXPECT_FALSE(details->hasMainAction());
    EXPECT_EQ(*seriesHolder->state().recentIds, QStringList({"7~40"}));
    EXPECT_DOUBLE_EQ(UsageStore::seriesCategoryUsage()->at(QStringLiteral("Crime")).score(), 1.0);

    ASSERT_TRUE(pumpUntil([&] { return details->load() == SeriesDetailsState::Load::ready; }));
    // Details, status and season arrive in one rebuild.
    EXPECT_EQ(rebuilds.size(), 2);
    EXPECT_EQ(focus.size(), 1);
    // Taking the focus request uses it up, so the second call returns false.
    EXPECT_TRUE(details->takeActionFocus());
    EXPECT_FALSE(details->takeActionFocus());
    EXPECT_EQ(details->mainActionLabel(), QStringLiteral("Start S1·E1"));
    EXPECT_EQ(details->facts(), QStringList({"0 / 4 watched", "Crime"}));
    EXPECT_EQ(details->rows(), (QList<DetailRow>{{"Genre: ", "Drama"}, {"Episode length: ", "42 min"}}));
    EXPECT_TRUE(details->sectionText().isEmpty());
    // Every episode carries the series' playlist.
    for (const SeriesEpisode &e : details->details().episodes())
        EXPECT_EQ(e.sourcePlaylist, QStringLiteral("7"));

    EXPECT_EQ(rowOf(*details, 0).title, QStringLiteral("1. Pilot"));
    // Minutes are rounded down and a zero is left out: 59 s gives an empty text, 61 s gives "1
    // min".
    EXPECT_EQ(rowOf(*details, 0).minutes, QString());
    // The second episode has no title in the answer, so its number supplies one.
    EXPECT_EQ(rowOf(*details, 1).title, QStringLiteral("2. Episode 2"));
    EXPECT_EQ(rowOf(*details, 1).minutes, QStringLiteral("1 min"));
}

TEST_F(SeriesDetails, APreviewedSeriesShowsAtOnce)
{
    // The cache must be filled before start(). The page is then ready without pumping the event
    // loop, and the panel sees no request.
    seriesInfo.cache().put(catalogueItemKey(*series), testSeriesInfo({1, 1}));
    auto details = page();
    details->start();
    EXPECT_EQ(details->load(), SeriesDetailsState::Load::ready);
    EXPECT_TRUE(panel.requests().isEmpty());
}

TEST_F(SeriesDetails, SeasonChipsFromTwoSeasonsAndTheSeasonOfTheMainAction)
{
    // The last episode and its position are stored before the load, because they decide the main
    // action and with it the season shown first.
    WatchProgressStore::rememberLastEpisode(*series, EpisodeRef{"b1", QStringLiteral("7"), std::nullopt});
    storeEpisodeProgress(testEpisode("b1", 2, 1), 720, 2400);
    auto details = loaded();
    EXPECT_EQ(details->mainActionLabel(), QStringLiteral("Resume S2·E1 at 12:00"));
    EXPECT_TRUE(details->canStartOver());
    EXPECT_EQ(*details->shownSeason(), 2);
    const std::vector<SeasonChip> chips = details->seasonChips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].label, QStringLiteral("Season 1"));
    EXPECT_FALSE(chips[0].selected);
    EXPECT_TRUE(chips[1].selected);
    // 720 of 2400 seconds is 0.3. Row 0 is b1 here, since season 2 is shown.
    EXPECT_DOUBLE_EQ(rowOf(*details, 0).fraction, 0.3);

    details->selectSeason(1);
    EXPECT_EQ(details->seasonLine(), QStringLiteral("Season 1 · 0 / 2 watched"));
    EXPECT_EQ(rowOf(*details, 0).id, QStringLiteral("a1"));
    // The main action does not follow the chips.
    EXPECT_EQ(details->mainActionLabel(), QStringLiteral("Resume S2·E1 at 12:00"));

    // A different series id makes the page ask the panel again. With a single season there are no
    // chips, but the season line stays.
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::json(kOneSeason));
    auto single = page(testSeries(QStringLiteral("41")));
    single->start();
    ASSERT_TRUE(pumpUntil([&] { return single->load() == SeriesDetailsState::Load::ready; }));
    EXPECT_TRUE(single->seasonChips().empty());
    EXPECT_EQ(single->seasonLine(), QStringLiteral("Season 1 · 0 / 2 watched"));
}

TEST_F(SeriesDetails, TheSeasonButtonMarksEveryEpisodeOrNone)
{
    auto details = loaded();
    // The season button acts on the shown season, so season 2 is selected before toggling.
    details->selectSeason(2);
    storeEpisodeProgress(testEpisode("b1", 2, 1), 2400, 2400, true);
    storeEpisodeProgress(testEpisode("a1", 1, 1), 100, 2400);
    QSignalSpy rebuilds(details.get(), &SeriesDetailsState::changed);
    // One of two episodes watched still offers marking; the label turns round only when both are
    // finished.
    EXPECT_EQ(details->seasonButtonLabel(), QStringLiteral("Mark the season as watched"));

    // Two episodes are covered by one toggle, yet the page announces a single change.
    details->toggleSeasonWatched();
    EXPECT_EQ(rebuilds.size(), 1);
    EXPECT_EQ(seriesProgress().value(QStringLiteral("7:b1")).toObject(),
              (QJsonObject{{"pos", 2400}, {"dur", 2400}, {"done", true}}));
    // Its own duration for an episode never played.
    EXPECT_EQ(seriesProgress().value(QStringLiteral("7:b2")).toObject(),
              (QJsonObject{{"pos", 2400}, {"dur", 2400}, {"done", true}}));
    EXPECT_EQ(details->seasonLine(), QStringLiteral("Season 2 · 2 / 2 watched"));
    EXPECT_EQ(details->seasonButtonLabel(), QStringLiteral("Mark the season as unwatched"));
    EXPECT_EQ(rowOf(*details, 1).buttonLabel, QStringLiteral("Mark as unwatched"));

    details->toggleSeasonWatched();
    // Unmarking removes the entries instead of storing them with done set to false.
    EXPECT_FALSE(seriesProgress().contains(QStringLiteral("7:b1")));
    EXPECT_FALSE(seriesProgress().contains(QStringLiteral("7:b2")));
    // The other season is left alone.
    EXPECT_TRUE(seriesProgress().contains(QStringLiteral("7:a1")));
    EXPECT_EQ(details->seasonButtonLabel(), QStringLiteral("Mark the season as watched"));

    details->toggleEpisodeWatched(QStringLiteral("b2"));
    EXPECT_TRUE(rowOf(*details, 1).finished);
    details->toggleEpisodeWatched(QStringLiteral("b2"));
    EXPECT_FALSE(seriesProgress().contains(QStringLiteral("7:b2")));
}

TEST_F(SeriesDetails, AFailureOffersRetryWithTheFocus)
{
    // Replaces the answer given in SetUp, so the first load fails.
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::status(503));
    auto details = loaded();
    EXPECT_EQ(details->statusName(), QStringLiteral("failed"));
    EXPECT_EQ(details->sectionText(), QStringLiteral("Couldn't load the series."));
    EXPECT_EQ(details->retryLabel(), QStringLiteral("Retry"));
    EXPECT_FALSE(details->hasMainAction());
    // Without episodes there is no watched count, so the category is the only fact left.
    EXPECT_TRUE(details->facts() == QStringList({"Crime"}));
    // The focus is requested even though there is no main action, as the retry button can take it.
    EXPECT_TRUE(details->takeActionFocus());

    panel.on(QStringLiteral("get_series_info"), HttpAnswer::json(kTwoSeasons));
    details->retry();
    EXPECT_EQ(details->statusName(), QStringLiteral("loading"));
    ASSERT_TRUE(pumpUntil([&] { return details->load() == SeriesDetailsState::Load::ready; }));
    EXPECT_TRUE(details->hasMainAction());
}

TEST_F(SeriesDetails, AKeyPressedBeforeTheLoadEndsKeepsItsFocus)
{
    for (const bool pressed : {false, true}) {
        HttpGate gate;
        panel.on(QStringLiteral("get_series_info"), HttpAnswer::json(kTwoSeasons).heldBy(gate));
        // Another series each time: the first answer is in the cache.
        auto details = page(testSeries(pressed ? QStringLiteral("50") : QStringLiteral("51")));
        details->start();
        // Waits until the request is held at the gate, so the key press falls between the request
        // and its answer.
        ASSERT_TRUE(pumpUntil([&] { return gate.waiting() == 1; }));
        if (pressed)
            details->noteKey();
        gate.release();
        ASSERT_TRUE(pumpUntil([&] { return details->load() == SeriesDetailsState::Load::ready; }));
        // A key press during loading cancels the focus request; without one the main action gets
        // it.
        EXPECT_EQ(details->takeActionFocus(), !pressed);
    }
    // No credentials: empty details, no episodes, no main action to focus.
    auto loginless = page(testSeries(QStringLiteral("9"), QStringLiteral("8")));
    loginless->start();
    // Playlist 8 has no login in the fixture, and the page is ready straight after start(),
    // without pumping.
    ASSERT_EQ(loginless->load(), SeriesDetailsState::Load::ready);
    EXPECT_EQ(loginless->sectionText(), QStringLiteral("No episodes available."));
    EXPECT_FALSE(loginless->takeActionFocus());
}

TEST_F(SeriesDetails, ActionsPlayTheChosenEpisodeAndRowsAskTheQuestion)
{
    // 58 of 59 seconds is about 98 %, which counts as finished. 45 of 61 is about 74 %, so that
    // episode keeps its resume point.
    storeEpisodeProgress(testEpisode("a1", 1, 1), 58, 59);
    storeEpisodeProgress(testEpisode("a2", 1, 2), 45, 61);
    auto details = loaded();
    QSignalSpy rebuilds(details.get(), &SeriesDetailsState::changed);
    // a1 is past 95 %, a2 resumes.
    EXPECT_EQ(details->mainActionLabel(), QStringLiteral("Resume S1·E2 at 00:45"));
    // The fake pages close at once here, so both plays are over before the checks. Neither asks a
    // question, and each causes one rebuild.
    details->playMainAction();
    details->startOver();
    ASSERT_EQ(screen.opened.size(), 2u);
    EXPECT_EQ(screen.opened[0].episode->id, QStringLiteral("a2"));
    EXPECT_EQ(screen.opened[0].startMicros, 45 * kSecond);
    EXPECT_EQ(screen.opened[1].startMicros, std::nullopt);
    EXPECT_TRUE(screen.questions.isEmpty());
    EXPECT_EQ(rebuilds.size(), 2);

    // A dismissed question opens nothing, a no plays from the start, and a yes plays from 45
    // seconds.
    const struct {
        std::optional<bool> answer;
        size_t opened;
        std::optional<qint64> start;
    } answers[] = {{std::nullopt, 0, std::nullopt}, {false, 1, std::nullopt}, {true, 1, 45 * kSecond}};
    for (const auto &a : answers) {
        screen.opened.clear();
        screen.questions.clear();
        screen.answer = a.answer;
        // Index 1 is a2, the episode with a resume point, so the question is asked in each round.
        runTask(details->playEpisodeAsking(details->details().episodes().at(1)));
        EXPECT_EQ(screen.questions.size(), 1);
        ASSERT_EQ(screen.opened.size(), a.opened);
        if (a.opened)
            EXPECT_EQ(screen.opened[0].startMicros, a.start);
    }
    // Without a resume point a row plays from the start, unasked.
    screen.opened.clear();
    screen.questions.clear();
    // The episode is found by its id, even though b1 belongs to season 2 and the main action is in
    // season 1.
    details->activateEpisode(QStringLiteral("b1"));
    EXPECT_TRUE(screen.questions.isEmpty());
    ASSERT_EQ(screen.opened.size(), 1u);
    EXPECT_EQ(screen.opened[0].startMicros, std::nullopt);
}

TEST_F(SeriesDetails, FrenchTexts)
{
    const AppLocalizations &l10n = lookupAppLocalizations(QStringLiteral("fr"));
    EXPECT_EQ(watchedCountText(l10n, 1, 4), QStringLiteral("1 / 4 vus"));
    // Only the cast is filled in, so a single row comes back: empty details produce none. The
    // colon and its spacing belong to the translated label.
    EXPECT_EQ(seriesDetailRows(l10n, SeriesInfoDetails{.cast = "X"}), (QList<DetailRow>{{"Distribution : ", "X"}}));
}
