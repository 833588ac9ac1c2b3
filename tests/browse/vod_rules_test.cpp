/*
 * Checks the rules behind the film and series pages: play addresses, the episode the main button
 * picks, steps between episodes, watched counts, and the text lines in English and French. Tables
 * of cases go through free functions and their results are compared. The episode rules read
 * progress through a function built from a map, so they need no store, while the address tests
 * save logins and therefore use the VOD fixture. Texts are looked up by language code, without an
 * installed App.
 */
#include "browse/details_texts.h"
#include "browse/episode_rules.h"
#include "browse/play_addresses.h"
#include "shell/localization.h"
#include "support/log_capture.h"
#include "vod_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace telvora;
using namespace telvora::test;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(QStringLiteral("en"));
}

const AppLocalizations &fr()
{
    return lookupAppLocalizations(QStringLiteral("fr"));
}

// Progress by episode id.
EpisodeProgressReader progressOf(const std::map<QString, PlaybackProgress> &entries)
{
    // The map is captured by copy, because callers pass temporaries that are gone before the
    // reader is used. An episode missing from the map reads as no progress at all, which is not
    // the same as progress at position 0.
    return [entries](const SeriesEpisode &episode) -> std::optional<PlaybackProgress> {
        const auto found = entries.find(episode.id);
        return found == entries.end() ? std::nullopt : std::optional<PlaybackProgress>(found->second);
    };
}

// Takes seconds and stores microseconds. With the default length of 2400 s, 600 is a quarter and
// 2300 is about 95.8 %, past the 95 % at which an episode counts as finished. watched(0, 0, true)
// is finished by its flag alone, with no position or length.
PlaybackProgress watched(qint64 positionSeconds, qint64 durationSeconds = 2400, bool done = false)
{
    return {positionSeconds * kSecond, durationSeconds * kSecond, done};
}

class PlayAddresses : public VodTest {};

} // namespace

TEST_F(PlayAddresses, FilmAddressesEncodeEachSegmentOfTheLoginOfTheFilmsPlaylist)
{
    // The expected addresses show the rules: only the part of a merged id after "~" is used, the
    // server is trimmed, a missing scheme becomes http, and a trailing slash is not doubled. In
    // the password "a/b?c#d%e" each reserved character is percent-encoded, so the slash adds no
    // path segment and the "?" starts no query.
    const struct {
        const char *name;
        QString host;
        QString user;
        QString password;
        FilmPtr film;
        std::optional<QString> url;
    } cases[] = {
        {"merged id, own playlist", "http://panel.test:8080", "u", "p", sourcedFilm("7~123", QStringLiteral("7")),
         QStringLiteral("http://panel.test:8080/movie/u/p/123.mkv")},
        {"a server without a scheme", "  panel.test:8080 ", "u", "p", sourcedFilm("123", QStringLiteral("7")),
         QStringLiteral("http://panel.test:8080/movie/u/p/123.mkv")},
        {"a trailing slash", "https://panel.test/", "u", "p", sourcedFilm("123", QStringLiteral("7")),
         QStringLiteral("https://panel.test/movie/u/p/123.mkv")},
        {"a password that would reshape the address", "http://panel.test", "u", "a/b?c#d%e",
         sourcedFilm("123", QStringLiteral("7")), QStringLiteral("http://panel.test/movie/u/a%2Fb%3Fc%23d%25e/123.mkv")},
        {"no source: the active playlist's login", "http://panel.test", "u", "p", sourcedFilm("55", std::nullopt),
         QStringLiteral("http://panel.test/movie/u/p/55.mkv")},
        {"a playlist without a login", "http://panel.test", "u", "p", sourcedFilm("123", QStringLiteral("8")),
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the login of playlist 7 only. The film from playlist 8 therefore
        // finds none, while the film without a source uses the login of the one active playlist.
        runTask(PlaylistRegistry::saveCredentials(QStringLiteral("7"), {c.host, c.user, c.password}));
        EXPECT_EQ(filmPlayUrl(*c.film), c.url);
    }
    // Two active playlists and a film without a source: no login to use.
    PlaylistRegistry::saveActiveIds({"7", "8"});
    // The "7~" in the id does not stand in for a source: with two active playlists the address
    // stays empty.
    EXPECT_EQ(filmPlayUrl(*sourcedFilm("7~123", std::nullopt)), std::nullopt);
}

TEST_F(PlayAddresses, AnEpisodePlaysWithTheLoginOfItsOwnPlaylist)
{
    runTask(PlaylistRegistry::saveCredentials(QStringLiteral("8"), {QStringLiteral("other.test"), "u8", "p 8"}));
    SeriesEpisode episode = testEpisode(QStringLiteral("9001"), 1, 1, QStringLiteral("8"));
    episode.extension = QStringLiteral("avi");
    // Playlist 7 is the active one; the episode's own playlist gives the login.
    EXPECT_EQ(episodePlayUrl(episode), QStringLiteral("http://other.test/series/u8/p%208/9001.avi"));
    // Playlist 9 has no login. The result is no address, not one made with the active playlist's
    // login.
    episode.sourcePlaylist = QStringLiteral("9");
    EXPECT_EQ(episodePlayUrl(episode), std::nullopt);
}

TEST(EpisodeRules, TheMainActionContinuesWhereTheUserLeftOff)
{
    // Three episodes in season 1 and two in season 2, with ids from s1e1 to s2e2.
    const SeriesInfo two = testSeriesInfo({3, 2});
    // A remembered episode with a resume point wins. Otherwise the choice is the next unfinished
    // episode after it, or, when none follows, the first unfinished one from the start: with s2e2
    // remembered and s1e1 finished, that is s1e2. The remembered episode itself is not offered
    // again after being left at 10 s, so if the others are finished the answer is a replay from
    // s1e1. Only a resume carries a position.
    const struct {
        const char *name;
        SeriesInfo details;
        std::optional<QString> remembered;
        std::map<QString, PlaybackProgress> progress;
        std::optional<QString> episode;
        ContinueKind kind;
        std::optional<qint64> position;
        QString label;
    } cases[] = {
        {"nothing watched", two, std::nullopt, {}, "s1e1", ContinueKind::start, std::nullopt, "Start S1·E1"},
        {"remembered and resumable", two, "s1e2", {{"s1e2", watched(720)}}, "s1e2", ContinueKind::resume, 720 * kSecond,
         "Resume S1·E2 at 12:00"},
        {"remembered and finished", two, "s1e2", {{"s1e2", watched(0, 0, true)}}, "s1e3", ContinueKind::next,
         std::nullopt, "Next episode · S1·E3"},
        {"remembered and left early", two, "s1e2", {{"s1e2", watched(10)}}, "s1e3", ContinueKind::next, std::nullopt,
         "Next episode · S1·E3"},
        {"nothing remembered, the first finished", two, std::nullopt, {{"s1e1", watched(2400)}}, "s1e2",
         ContinueKind::next, std::nullopt, "Next episode · S1·E2"},
        {"everything finished",
         two,
         "s2e2",
         {{"s1e1", watched(0, 0, true)},
          {"s1e2", watched(0, 0, true)},
          {"s1e3", watched(0, 0, true)},
          {"s2e1", watched(0, 0, true)},
          {"s2e2", watched(0, 0, true)}},
         "s1e1",
         ContinueKind::replay,
         std::nullopt,
         "Watch again from the start"},
        {"a remembered id the list does not hold", two, "gone", {}, "s1e1", ContinueKind::start, std::nullopt,
         "Start S1·E1"},
        {"the last one remembered: back to the first unfinished",
         two,
         "s2e2",
         {{"s1e1", watched(0, 0, true)}, {"s2e2", watched(0, 0, true)}},
         "s1e2",
         ContinueKind::next,
         std::nullopt,
         "Next episode · S1·E2"},
        {"the next unfinished one has a resume point", two, std::nullopt,
         {{"s1e1", watched(0, 0, true)}, {"s1e2", watched(300)}}, "s1e2", ContinueKind::resume, 300 * kSecond,
         "Resume S1·E2 at 05:00"},
        {"the last one remembered, left early, the others finished: never the remembered one",
         two,
         "s2e2",
         {{"s1e1", watched(0, 0, true)},
          {"s1e2", watched(0, 0, true)},
          {"s1e3", watched(0, 0, true)},
          {"s2e1", watched(0, 0, true)},
          {"s2e2", watched(10)}},
         "s1e1",
         ContinueKind::replay,
         std::nullopt,
         "Watch again from the start"},
        {"no episodes", SeriesInfo::empty(), "s1e1", {}, std::nullopt, ContinueKind::start, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<EpisodeChoice> choice = chooseEpisode(c.details, c.remembered, progressOf(c.progress));
        // Only the series without episodes gives no choice. This stops the test on a mismatch
        // before either optional is read.
        ASSERT_EQ(choice.has_value(), c.episode.has_value());
        if (!choice)
            continue;
        EXPECT_EQ(choice->episode.id, *c.episode);
        EXPECT_EQ(choice->kind, c.kind);
        EXPECT_EQ(choice->positionMicros, c.position);
        EXPECT_EQ(episodeChoiceLabel(en(), *choice), c.label);
    }
}

TEST(EpisodeRules, LabelsInBothLanguages)
{
    const SeriesEpisode e = testEpisode(QStringLiteral("x"), 12, 4);
    EXPECT_EQ(episodeLabel(e), QStringLiteral("S12\u00B7E4"));
    const struct {
        ContinueKind kind;
        QString en;
        QString fr;
    } cases[] = {
        {ContinueKind::start, "Start S12·E4", "Lancer S12·E4"},
        {ContinueKind::resume, "Resume S12·E4 at 1:02:03", "Reprendre S12·E4 à 1:02:03"},
        {ContinueKind::next, "Next episode · S12·E4", "Épisode suivant · S12·E4"},
        {ContinueKind::replay, "Watch again from the start", "Revoir depuis le début"},
    };
    for (const auto &c : cases) {
        // Each kind gets the same position, but only the resume label shows it: 3723 s is 1 h, 2
        // min and 3 s, written 1:02:03.
        const EpisodeChoice choice{e, c.kind, 3723 * kSecond};
        EXPECT_EQ(episodeChoiceLabel(en(), choice), c.en);
        EXPECT_EQ(episodeChoiceLabel(fr(), choice), c.fr);
    }
    // Without a title the row falls back to the word for episode in the given language and the
    // number.
    SeriesEpisode untitled = testEpisode(QStringLiteral("x"), 1, 7);
    EXPECT_EQ(episodeRowTitle(en(), untitled), QStringLiteral("7. Episode 7"));
    EXPECT_EQ(episodeRowTitle(fr(), untitled), QStringLiteral("7. Épisode 7"));
    // Tags in a title come back character for character, neither removed nor escaped.
    untitled.title = QStringLiteral("<b>Pilot</b>");
    EXPECT_EQ(episodeRowTitle(en(), untitled), QStringLiteral("7. <b>Pilot</b>"));
}

TEST(EpisodeRules, StepsCrossSeasonsAndStopAtBothEnds)
{
    const SeriesInfo details = testSeriesInfo({2, 2});
    // Turns a missing neighbour into "none", so that both ends of the list compare and print as
    // plain text.
    const auto id = [](const std::optional<SeriesEpisode> &e) { return e ? e->id : QStringLiteral("none"); };
    const struct {
        QString episode;
        QString previous;
        QString next;
    } cases[] = {
        {"s1e1", "none", "s1e2"},
        {"s1e2", "s1e1", "s2e1"},
        {"s2e1", "s1e2", "s2e2"},
        {"s2e2", "s2e1", "none"},
        {"elsewhere", "none", "none"},
    };
    for (const auto &c : cases) {
        // Each episode is built as season 1, episode 1, whatever its id, so the steps must find
        // their place by id alone. An id the list does not hold has no neighbour on either side.
        const SeriesEpisode e = testEpisode(c.episode, 1, 1);
        EXPECT_EQ(id(previousEpisodeBefore(details, e)), c.previous) << c.episode.toStdString();
        EXPECT_EQ(id(nextEpisodeAfter(details, e)), c.next) << c.episode.toStdString();
    }
}

TEST(EpisodeRules, WatchedCountsFractionsAndMinutes)
{
    const SeriesInfo details = testSeriesInfo({2, 3});
    // In season 2, s2e1 at 2300 of 2400 s counts as watched, s2e2 at 600 s does not, and s2e3 has
    // no progress. That gives one per season, and two when no season is named.
    const EpisodeProgressReader progress =
        progressOf({{"s1e1", watched(0, 0, true)}, {"s2e1", watched(2300)}, {"s2e2", watched(600)}});
    EXPECT_EQ(watchedEpisodeCount(details, 1, progress), 1);
    EXPECT_EQ(watchedEpisodeCount(details, 2, progress), 1);
    EXPECT_EQ(watchedEpisodeCount(details, std::nullopt, progress), 2);

    // A finished episode gives 0, not 1. In the last case the 999,999 microseconds are dropped
    // before dividing, so 600 / 2400 is exactly 0.25; keeping them would give about 0.2504.
    const struct {
        std::optional<PlaybackProgress> progress;
        double fraction;
    } fractions[] = {
        {std::nullopt, 0},
        {watched(600), 0.25},
        {watched(2300), 0},            // past 95 %: finished
        {watched(100, 0), 0},          // no duration
        {PlaybackProgress{600 * kSecond + 999'999, 2400 * kSecond, false}, 0.25}, // whole seconds
    };
    for (const auto &f : fractions)
        EXPECT_DOUBLE_EQ(episodeWatchedFraction(f.progress), f.fraction);

    // Minutes are rounded down, so 3599 s is 59 min, and less than a full minute gives an empty
    // text instead of "0 min".
    const struct {
        std::optional<qint64> seconds;
        QString text;
    } minutes[] = {{std::nullopt, ""}, {59, ""}, {60, "1 min"}, {61, "1 min"}, {3599, "59 min"}};
    for (const auto &m : minutes)
        EXPECT_EQ(episodeMinutesText(testEpisode(QStringLiteral("e"), 1, 1, std::nullopt, m.seconds)), m.text);
}

TEST(DetailsTexts, TheMetaLineLeavesOutACategoryTheGenreNames)
{
    // The genre is split at commas, slashes and bars, and the category is left out when it equals
    // a whole part, ignoring case and outer spaces. " drama" matches "Action, Drama", but "Drama"
    // does not match "Dramatic" and is added at the end. Empty fields leave no separator behind.
    const struct {
        const char *name;
        FilmInfo info;
        std::optional<QString> category;
        QString line;
    } cases[] = {
        {"the genre holds the category", {.genre = "Action, Drama", .releaseDate = "2020", .duration = "01:40:00"},
         " drama", "2020  ·  01:40:00  ·  Action, Drama"},
        {"another category ends the line", {.genre = "Action, Drama"}, "Thriller", "Action, Drama  ·  Thriller"},
        {"every separator", {.genre = "Sci-Fi / Drama|War"}, "WAR ", "Sci-Fi / Drama|War"},
        {"a part only contains it", {.genre = "Dramatic"}, "Drama", "Dramatic  ·  Drama"},
        {"no genre", {}, "Drama", "Drama"},
        {"nothing", {}, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filmPreviewMetaLine(c.info, *sourcedFilm("1", std::nullopt, c.category)), c.line);
    }

    const SeriesPtr series = testSeries(QStringLiteral("1"), std::nullopt, QStringLiteral("Drama"));
    SeriesInfoDetails details;
    details.genre = QStringLiteral("Drama");
    details.releaseDate = QStringLiteral("2019");
    // This and the next one both hold two episodes and differ only in how these are spread over
    // seasons, so the season count in the line has to come from the episodes.
    const SeriesInfo one(details, testSeriesInfo({2}).episodes());
    const SeriesInfo two(details, testSeriesInfo({1, 1}).episodes());
    {
        // The one form has no number to fill in: nothing warns about a missing argument.
        LogCapture log(QStringLiteral("*.debug=true"));
        EXPECT_EQ(seriesPreviewMetaLine(en(), one, *series), QStringLiteral("2019  ·  1 season  ·  Drama"));
        EXPECT_EQ(seriesPreviewMetaLine(fr(), one, *series), QStringLiteral("2019  ·  1 saison  ·  Drama"));
        EXPECT_FALSE(log.contains(QStringLiteral("Argument missing")));
    }
    EXPECT_EQ(seriesPreviewMetaLine(en(), two, *series), QStringLiteral("2019  ·  2 seasons  ·  Drama"));
    EXPECT_EQ(seriesPreviewMetaLine(fr(), two, *series), QStringLiteral("2019  ·  2 saisons  ·  Drama"));
    // With no episodes the season part is dropped, not shown as zero.
    EXPECT_EQ(seriesPreviewMetaLine(fr(), SeriesInfo(details, {}), *series), QStringLiteral("2019  ·  Drama"));
}

TEST(DetailsTexts, RowsAndResumeTextsInBothLanguages)
{
    // The rows come in a fixed order, genre, director, cast, country, whatever the order of the
    // fields here. An empty field makes no row, as the French case with only a director shows.
    const FilmInfo info{.cast = "A, B", .director = "D", .genre = "Drama", .country = "FR"};
    EXPECT_EQ(filmDetailRows(en(), info), (QList<DetailRow>{{"Genre: ", "Drama"},
                                                           {"Director: ", "D"},
                                                           {"Cast: ", "A, B"},
                                                           {"Country: ", "FR"}}));
    EXPECT_EQ(filmDetailRows(fr(), FilmInfo{.director = "D"}), (QList<DetailRow>{{"Réalisateur : ", "D"}}));
    SeriesInfoDetails details;
    // The run time is a bare number; the row adds the unit.
    details.episodeRunTime = QStringLiteral("42");
    EXPECT_EQ(seriesDetailRows(fr(), details), (QList<DetailRow>{{"Durée d'un épisode : ", "42 min"}}));

    // The same position appears in the message and on the resume button. Under an hour it is
    // written 00:30, from an hour on 1:02:03.
    EXPECT_EQ(resumeQuestionTexts(en(), 30 * kSecond),
              (QuestionTexts{"Resume playback?", "You stopped at 00:30 last time.", "Start over", "Resume at 00:30"}));
    EXPECT_EQ(resumeQuestionTexts(fr(), 3723 * kSecond),
              (QuestionTexts{"Reprendre la lecture ?", "Vous vous étiez arrêté à 1:02:03 la dernière fois.",
                             "Depuis le début", "Reprendre à 1:02:03"}));
}
