// The journeys in the order a new user meets them: each starts the stand-in services, gives the
// application a fresh home and runs its steps (the tests of the Step suite) as starts of the
// application, one after the other over the same home.

#include "journeys/journey_run.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace telvora::journeys;

namespace {

// A failing step fails the journey; a skipped one (its screen not built yet) skips it.
void runJourney(const char *folder, std::initializer_list<const char *> steps)
{
    JourneyRun run(QString::fromLatin1(folder));
    ASSERT_TRUE(run.ready());
    for (const char *name : steps) {
        const StepResult result = run.step(QString::fromLatin1(name));
        if (result.skipped)
            GTEST_SKIP() << result.skipReason.toStdString();
        ASSERT_EQ(result.exitCode, 0) << "step " << name << " failed";
    }
}

} // namespace

// "Display" first: scripts/test runs these under its X server. The folder names the screenshots'
// folder under journey-shots/.
TEST(DisplayJourney, FirstStart) { runJourney("first-start", {"FirstStartSignUpSignOutSignIn", "FirstStartSessionKept"}); }
TEST(DisplayJourney, Playlists) { runJourney("playlists", {"ImportBothAndCombine"}); }
TEST(DisplayJourney, LinkFailure) { runJourney("link-failure", {"LinkFailureSaysWhy"}); }
TEST(DisplayJourney, LiveChannels) { runJourney("live", {"LiveChannels"}); }
TEST(DisplayJourney, FilmResumeAndTracks) { runJourney("film", {"FilmResumeAndTracks"}); }
TEST(DisplayJourney, SeriesNextEpisode) { runJourney("series", {"SeriesNextEpisode"}); }
TEST(DisplayJourney, Search) { runJourney("search", {"SearchEachKind"}); }
TEST(DisplayJourney, ParentalCodeInSettings) { runJourney("parental-settings", {"ParentalCodeAndWrongAttempts"}); }
TEST(DisplayJourney, CategoryUnderParentalControl) { runJourney("parental-category", {"CategoryUnderParentalControl"}); }
TEST(DisplayJourney, LanguageAndTheme) { runJourney("language-theme", {"LanguageAndTheme", "LanguageKeptAfterRestart"}); }
TEST(DisplayJourney, CategoryOrder) { runJourney("category-order", {"CategoryOrderOnLiveScreen"}); }
TEST(DisplayJourney, RefreshAndDelete) { runJourney("refresh-delete", {"RefreshAndDeleteM3u"}); }
TEST(DisplayJourney, KeyboardOnly) { runJourney("keyboard", {"KeyboardOnly"}); }
