/*
 * Drives the film and series previews with canned provider answers and a scheduler that moves only
 * when the test advances it. Setting an item starts the loading state, and settle() then passes
 * the debounce and pumps events until the answer is in. After that the tests change watch progress
 * in the store and read the preview texts again without another load.
 */
#include "browse/film_preview_state.h"
#include "browse/series_preview_state.h"
#include "vod_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

class Previews : public VodTest {
protected:
    void SetUp() override
    {
        VodTest::SetUp();
        // Installed before a test creates a preview, because settle() can only advance work that
        // was queued on this scheduler.
        setAppScheduler(&scheduler);
        panel.on(QStringLiteral("get_vod_info"),
                 HttpAnswer::json(R"({"info":{"plot":"Plot","genre":"Action, Drama","releasedate":"2020"}})"));
        // Season 1 has two episodes and season 2 has one, which gives the "2 seasons" and the
        // total of 3 expected below.
        panel.on(QStringLiteral("get_series_info"),
                 HttpAnswer::json(R"({"info":{"genre":"Crime"},"episodes":{"1":[{"id":"a1"},{"id":"a2"}],)"
                                  R"("2":[{"id":"b1"}]}})"));
    }
    void TearDown() override
    {
        // Cleared while the member still exists, so the app is not left pointing at a destroyed
        // scheduler.
        setAppScheduler(nullptr);
        VodTest::TearDown();
    }
    // The debounce passes and the answer lands.
    template <typename State>
    bool settle(State &state)
    {
        scheduler.advance(kPreviewDebounce);
        return pumpUntil([&] { return !state.loading(); });
    }

    ManualScheduler scheduler;
};

} // namespace

TEST_F(Previews, AFilmPreviewShowsItsMetaLineAndPlaysAskingWhetherToResume)
{
    const FilmPtr film = sourcedFilm("5", QStringLiteral("7"), QStringLiteral("Thriller"));
    FilmPreviewState preview;
    preview.setFilms(films.get());
    preview.setContext(&screen);
    preview.setFilm(film);
    EXPECT_TRUE(preview.loading());
    EXPECT_EQ(preview.metaLine(), QStringLiteral("Thriller"));
    EXPECT_EQ(preview.synopsis(), QStringLiteral("No synopsis available."));
    ASSERT_TRUE(settle(preview));
    EXPECT_EQ(preview.metaLine(), QStringLiteral("2020  ·  Action, Drama  ·  Thriller"));
    EXPECT_EQ(preview.synopsis(), QStringLiteral("Plot"));
    EXPECT_EQ(preview.favoriteHint(), QStringLiteral("Hold OK to add or remove a favorite"));
    EXPECT_TRUE(preview.resumeNote().isEmpty());

    // 95 seconds is one minute and 35 seconds, hence 01:35 in the note.
    WatchProgressStore::saveMovieProgress(*film, 95 * kSecond, 0);
    EXPECT_EQ(preview.resumeNote(), QStringLiteral("Resume at 01:35"));
    // Dismissed: the film counts as opened, nothing plays.
    runTask(preview.playFilm());
    EXPECT_EQ(screen.questions.size(), 1);
    EXPECT_TRUE(screen.opened.empty());
    EXPECT_EQ(*films->state().recentIds, QStringList({"5"}));
    // With a yes the same question leads to playback from the saved 95 seconds.
    screen.answer = true;
    runTask(preview.playFilm());
    ASSERT_EQ(screen.opened.size(), 1u);
    EXPECT_EQ(screen.opened[0].startMicros, 95 * kSecond);

    preview.toggleFavorite();
    EXPECT_TRUE(preview.favorite());
    EXPECT_EQ(preview.favoriteLabel(), QStringLiteral("Remove from favorites"));
}

TEST_F(Previews, ASeriesPreviewCountsSeasonsAndWatchedEpisodes)
{
    // The lower case and trailing space differ from the provider's "Crime", yet the meta line must
    // show the genre once.
    const SeriesPtr series = testSeries(QStringLiteral("40"), QStringLiteral("7"), QStringLiteral("crime "));
    SeriesPreviewState preview;
    preview.setSeriesHolder(seriesHolder.get());
    preview.setSeries(series);
    ASSERT_TRUE(settle(preview));
    EXPECT_EQ(preview.metaLine(), QStringLiteral("2 seasons  ·  Crime"));
    EXPECT_EQ(preview.viewLabel(), QStringLiteral("View series"));
    EXPECT_TRUE(preview.watchedText().isEmpty());
    WatchProgressStore::markEpisodeWatched(*series, EpisodeRef{"a1", QStringLiteral("7"), std::nullopt});
    EXPECT_EQ(preview.watchedText(), QStringLiteral("1 / 3 watched"));

    // Another series that was already previewed shows at once.
    preview.setSeries(testSeries(QStringLiteral("41")));
    EXPECT_TRUE(preview.loading());
    // Returns to the first series without advancing the scheduler, so its details must come from
    // the earlier load.
    preview.setSeries(series);
    EXPECT_FALSE(preview.loading());
}
