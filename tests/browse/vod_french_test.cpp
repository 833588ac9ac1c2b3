/*
 * Checks that the film and series pages and their players give French texts once French is chosen,
 * and that page objects already built follow a later change to English. The fixture installs an
 * App whose language is set to French before each test body runs; the page states take no language
 * themselves. Progress, cached series details and failed replies bring the states to the points
 * where each text appears.
 */
#include "browse/episode_player_state.h"
#include "browse/film_details_state.h"
#include "browse/film_player_state.h"
#include "browse/series_details_state.h"
#include "shell/app.h"
#include "shell/display_settings.h"
#include "vod_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The pages in the language the user chose, through the shell's App.
class VodFrench : public VodTest {
protected:
    void SetUp() override
    {
        VodTest::SetUp();
        // The holder is built on the fixture's prefs, so the base set-up comes first.
        language = std::make_unique<LanguageHolder>(prefs);
        language->choose(QStringLiteral("fr"));
        app.setLanguageHolder(language.get());
        App::install(&app);
    }
    void TearDown() override
    {
        // The App keeps only a plain pointer to the language holder, so it is uninstalled before
        // the holder is destroyed.
        App::install(nullptr);
        language.reset();
        VodTest::TearDown();
    }

    App app;
    std::unique_ptr<LanguageHolder> language;
};

} // namespace

TEST_F(VodFrench, TheFilmPagesSpeakTheChosenLanguage)
{
    const FilmPtr film = sourcedFilm("5", QStringLiteral("8"));
    FilmDetailsState details(*films, film, screen);
    EXPECT_EQ(details.playLabel(), QStringLiteral("Lecture"));
    EXPECT_EQ(details.synopsis(), QStringLiteral("Aucun synopsis disponible."));
    EXPECT_EQ(details.favoriteLabel(), QStringLiteral("Ajouter aux favoris"));
    // Saved after the page object was made: the label is worked out again on each call and turns
    // from play to resume at 00:30.
    WatchProgressStore::saveMovieProgress(*film, 30 * kSecond, 0);
    EXPECT_EQ(details.playLabel(), QStringLiteral("Reprendre à 00:30"));
    EXPECT_EQ(details.startOverLabel(), QStringLiteral("Depuis le début"));
    FilmPlayerState player(film, std::nullopt, screen);
    EXPECT_EQ(player.unavailableText(), QStringLiteral("Impossible de lire ce film pour le moment."));

    screen.answer = std::nullopt;
    runTask(playFilmAskingResume(&screen, film));
    EXPECT_EQ(screen.questions.at(0),
              (QuestionTexts{"Reprendre la lecture ?", "Vous vous étiez arrêté à 00:30 la dernière fois.",
                             "Depuis le début", "Reprendre à 00:30"}));

    // A change of language rebuilds the page.
    QSignalSpy rebuilds(&details, &FilmDetailsState::changed);
    // The spies ask for at least one signal, since how many a language change sends is not part of
    // the rule.
    QSignalSpy playerTexts(&player, &FilmPlayerState::textsChanged);
    language->choose(QStringLiteral("en"));
    EXPECT_GE(rebuilds.size(), 1);
    EXPECT_GE(playerTexts.size(), 1);
    EXPECT_EQ(details.playLabel(), QStringLiteral("Resume at 00:30"));
    EXPECT_EQ(player.unavailableText(), QStringLiteral("Couldn't play this movie right now."));
}

TEST_F(VodFrench, TheSeriesPagesSpeakTheChosenLanguage)
{
    // The panel's status 500 makes the load fail, which brings up the error text and the retry
    // label.
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::status(500));
    SeriesDetailsState failed(*seriesHolder, testSeries(QStringLiteral("1")), screen);
    runTask(failed.loadDetails());
    EXPECT_EQ(failed.sectionText(), QStringLiteral("Impossible de charger les séries."));
    EXPECT_EQ(failed.retryLabel(), QStringLiteral("Réessayer"));

    const SeriesPtr series = testSeries(QStringLiteral("2"));
    // The key joins playlist 7 and series 2. With the details already cached, start() is ready on
    // return and needs no event loop.
    seriesInfo.cache().put(QStringLiteral("7:2"), testSeriesInfo({2, 1}));
    SeriesDetailsState details(*seriesHolder, series, screen);
    details.start();
    ASSERT_EQ(details.load(), SeriesDetailsState::Load::ready);
    EXPECT_EQ(details.mainActionLabel(), QStringLiteral("Lancer S1·E1"));
    EXPECT_EQ(details.seasonLine(), QStringLiteral("Saison 1 · 0 / 2 vus"));
    EXPECT_EQ(details.seasonButtonLabel(), QStringLiteral("Marquer la saison comme vue"));
    EXPECT_EQ(details.seasonChips().at(1).label, QStringLiteral("Saison 2"));
    EXPECT_EQ(details.episodeRows().at(0).buttonLabel, QStringLiteral("Marquer comme vu"));
    // Marks both episodes of season 1, so the main action moves on to the first episode of season
    // 2.
    details.toggleSeasonWatched();
    EXPECT_EQ(details.seasonButtonLabel(), QStringLiteral("Marquer la saison comme non vue"));
    EXPECT_EQ(details.mainActionLabel(), QStringLiteral("Épisode suivant · S2·E1"));

    EpisodePlayerState player(series, details.details(), details.details().episodes().at(1), std::nullopt, screen);
    // The player holds s1e2, the last of its season, so the notice names S2·E1.
    runTask(player.onEpisodeFinished(player.currentEpisode()));
    EXPECT_EQ(screen.notices.at(0).first, QStringLiteral("Épisode suivant : S2·E1"));
    // Series, details and episode all carry playlist 8, which has no login, so no play address can
    // be made.
    EpisodePlayerState loginless(testSeries(QStringLiteral("3"), QStringLiteral("8")), testSeriesInfo({1}, QStringLiteral("8")),
                                 testEpisode(QStringLiteral("s1e1"), 1, 1, QStringLiteral("8")), std::nullopt, screen);
    EXPECT_EQ(loginless.unavailableText(), QStringLiteral("Impossible de lire cet épisode pour le moment."));
}
