// The journeys in the order a new user meets them: each starts the stand-in services, gives the
// application a fresh home and runs its steps (the tests of the Step suite) as starts of the
// application, one after the other over the same home.

#include "journeys/journey_run.h"

#include <gtest/gtest.h>

#include <vector>

using namespace telvora::journeys;

namespace {

struct Journey {
    const char *name;
    // The screenshot folder under journey-shots/.
    const char *folder;
    std::vector<const char *> steps;
};

const Journey kJourneys[] = {
    {"FirstStart", "first-start", {"FirstStartSignUpSignOutSignIn", "FirstStartSessionKept"}},
    {"Playlists", "playlists", {"ImportBothAndCombine"}},
    {"LiveChannels", "live", {"LiveChannels"}},
    {"FilmResumeAndTracks", "film", {"FilmResumeAndTracks"}},
    {"SeriesNextEpisode", "series", {"SeriesNextEpisode"}},
    {"Search", "search", {"SearchEachKind"}},
    {"ParentalCodeInSettings", "parental-settings", {"ParentalCodeAndWrongAttempts"}},
    {"CategoryUnderParentalControl", "parental-category", {"CategoryUnderParentalControl"}},
    {"LanguageAndTheme", "language-theme", {"LanguageAndTheme", "LanguageKeptAfterRestart"}},
    {"CategoryOrder", "category-order", {"CategoryOrderOnLiveScreen"}},
    {"RefreshAndDelete", "refresh-delete", {"RefreshAndDeleteM3u"}},
    {"KeyboardOnly", "keyboard", {"KeyboardOnly"}},
};

class Journeys : public ::testing::TestWithParam<Journey> {};

} // namespace

// A failing step fails the journey; a skipped one (its screen not built yet) skips it.
TEST_P(Journeys, Run)
{
    const Journey &journey = GetParam();
    JourneyRun run(QString::fromLatin1(journey.folder));
    ASSERT_TRUE(run.ready());
    for (const char *name : journey.steps) {
        const StepResult result = run.step(QString::fromLatin1(name));
        if (result.skipped)
            GTEST_SKIP() << result.skipReason.toStdString();
        ASSERT_EQ(result.exitCode, 0) << "step " << name << " failed";
    }
}

// "Display" first: scripts/test runs these under its X server.
INSTANTIATE_TEST_SUITE_P(Display, Journeys, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey> &info) { return std::string(info.param.name); });
