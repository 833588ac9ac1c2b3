// The film and series details pages and the player pages they open, offscreen in the
// navigator's view, driven by real keys; the players play on the fake back-end.

#include "browse/browse_pages.h"
#include "browse/episode_rules.h"
#include "browse/play_addresses.h"
#include "browse/preview_loader.h"
#include "browse/vod_screen_context.h"
#include "player/controller_harness.h"
#include "shell/focus/focus_highlight_mode.h"
#include "shell/qml_modules.h"
#include "shell/ui/notice_center.h"
#include "vod_scene_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace telvora;
using namespace telvora::test;

namespace {

// Two seasons of two episodes of 40 minutes.
const QByteArray kTwoSeasons = R"({"info":{"plot":"Two seasons."},"episodes":{)"
                               R"("1":[{"id":"a1","episode_num":1,"title":"Pilot","info":{"duration_secs":2400}},)"
                               R"({"id":"a2","episode_num":2,"info":{"duration_secs":2400}}],)"
                               R"("2":[{"id":"b1","episode_num":1,"info":{"duration_secs":2400}},)"
                               R"({"id":"b2","episode_num":2,"info":{"duration_secs":2400}}]}})";

// Fixture for tests that push a details page on the inherited navigator, press real keys and read
// the result through objectNames. Panel answers, store entries and the fake player are set up per
// test; the usual order is to store progress, open the page, wait for focus, then act. Anything
// that depends on the event loop is waited for with pumpUntil.
class DetailsScene : public VodSceneTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because navigator, panel and scene, used below, are
        // inherited.
        VodSceneTest::SetUp();
        FocusHighlightMode::registerGlobal();
        // The highlight mode is a process-wide instance, so it is set for each test instead of
        // relying on what an earlier one left.
        FocusHighlightMode::instance().setTraditional(true);
        // The loaded QML binds its view to App.navigator, so the navigator is in place before the
        // scene is made.
        app.setNavigator(navigator.get());
        // Default answers. A test that needs others calls on() again with the same action name
        // before it opens the page, as the markup and failed-load tests do.
        panel.on(QStringLiteral("get_vod_info"),
                 HttpAnswer::json(R"({"info":{"plot":"A long night.","genre":"Drama","director":"Ann Lee"}})"));
        panel.on(QStringLiteral("get_series_info"), HttpAnswer::json(kTwoSeasons));
        // A fatal failure here makes gtest skip the test body, so tests can take a loaded scene as
        // given.
        ASSERT_TRUE(scene.load(R"(
                NavigatorView { anchors.fill: parent; navigator: App.navigator }
                FullscreenHost { anchors.fill: parent; drivesWindow: false }
            )",
                               "import Telvora.Shell\nimport Telvora.Player\n", 1280, 720));
    }
    // The details pages hand the test's player to the player pages they open.
    QVariantMap withPlayer(QVariantMap properties) const
    {
        // The harness keeps ownership and the page gets a raw pointer. It travels as QObject * so
        // that QML can take it from the variant.
        properties.insert(QStringLiteral("playerController"), QVariant::fromValue<QObject *>(harness.controller.get()));
        return properties;
    }
    // Pushes the page as a plain route. The shared holder and the player go in as page properties,
    // the film itself as a route argument; the keys are plain strings that have to match the names
    // the page uses. The push returns before the page is ready, so callers wait for focus next.
    void openFilm(const FilmPtr &film)
    {
        RouteSpec spec;
        spec.screen = qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("FilmDetailsPage.qml"));
        spec.kind = RouteKind::plain;
        spec.pageProperties = withPlayer({{QStringLiteral("films"), QVariant::fromValue<QObject *>(films.get())}});
        spec.arguments = {{QStringLiteral("film"), QVariant::fromValue(film)}};
        navigator->pushRoute(spec);
    }
    // Works like openFilm, with the series holder in place of the films holder and the series as
    // the argument.
    void openSeries(const SeriesPtr &series)
    {
        RouteSpec spec;
        spec.screen = qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("SeriesDetailsPage.qml"));
        spec.kind = RouteKind::plain;
        spec.pageProperties =
            withPlayer({{QStringLiteral("seriesHolder"), QVariant::fromValue<QObject *>(seriesHolder.get())}});
        spec.arguments = {{QStringLiteral("series"), QVariant::fromValue(series)}};
        navigator->pushRoute(spec);
    }

    // An item of the page on top (covered pages are hidden).
    QQuickItem *shown(const QString &name) const { return visibleQuickItem(scene.window->contentItem(), name); }
    // A missing item gives "<hidden>" rather than an empty string, so a test can tell an absent
    // item from one with no text, and a wait on the text simply stays false until the item
    // appears.
    QString textOf(const QString &name) const
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("<hidden>");
    }
    // Returns false when the wait runs out, which lets callers choose between ASSERT and EXPECT
    // and add the focused name to the message.
    bool waitFocus(const QString &name)
    {
        return pumpUntil([&] { return scene.focusName() == name; });
    }
    // Focus placed on an item, then a real OK.
    void activate(const QString &name)
    {
        QQuickItem *item = shown(name);
        // The assertion leaves this helper, not the test that called it: the failure is recorded
        // and the test body goes on with its next line.
        ASSERT_TRUE(item) << name.toStdString();
        item->forceActiveFocus();
        scene.key(Qt::Key_Return);
    }
    // Compares the full module path of the top route's screen, and is false when the navigator has
    // no route. The file name must be one of the Browse module.
    bool topIs(const char *file) const
    {
        return navigator->top() && navigator->top()->screen() == qmlModuleFile(QStringLiteral("Browse"), QString::fromLatin1(file));
    }
    // The last "open" entry in the fake player's log, or an empty string while no player has been
    // made. An entry reads "open <url>", with " start=<position>" added when playback begins at a
    // resume point, so comparing the whole string also checks the start.
    QString lastOpen() const
    {
        const QStringList opens = harness.fake ? harness.fake->logged(QStringLiteral("open")) : QStringList();
        return opens.isEmpty() ? QString() : opens.last();
    }
    // The film plays and reports its position once (the first report comes 10 s after the start).
    void playTo(qint64 seconds, qint64 durationSeconds = 6000, qint64 fromSeconds = 1)
    {
        // Callers that resume pass a start one second past the resume point, for example 31 after
        // a film resumed at 30.
        harness.play(fromSeconds * kSecond);
        harness.fake->reportDuration(durationSeconds * kSecond);
        // The scheduler is stepped by hand, so eleven seconds cost no real time. The step passes
        // the ten-second mark before the position below is reported.
        harness.scheduler.advance(11s);
        harness.fake->reportPosition(seconds * kSecond);
    }
    // Reads the store directly, past the page, and gives nullopt when nothing is stored. The
    // middle field is fixed to "7", the same value the tests that call this give their series; an
    // episode stored under another one would not be found.
    std::optional<PlaybackProgress> progressOf(const QString &id) const
    {
        return WatchProgressStore::readEpisodeProgress(EpisodeRef{id, QStringLiteral("7"), std::nullopt});
    }
    // Does nothing unless TELVORA_SHOT_DIR is set and not empty. The directory has to exist
    // already: saving does not create it, and a failed save is not reported.
    void shot(const QString &name)
    {
        if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty()) {
            scene.settle();
            scene.window->grabWindow().save(QString::fromUtf8(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

    // The shown texts of the window holding markup, each with whether it is drawn as plain text.
    std::vector<std::pair<QString, bool>> markupTexts() const
    {
        std::vector<std::pair<QString, bool>> found;
        // A std::function rather than a plain lambda, because the walk calls itself by name.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            // A hidden item ends its branch, so texts on covered pages are not collected.
            if (!item->isVisible())
                return;
            // inherits() goes by class name, so it also matches types derived from Text, such as
            // Label, without needing Qt's private headers.
            if (item->inherits("QQuickText")) {
                const QString text = item->property("text").toString();
                if (text.contains(QLatin1Char('<')))
                    found.emplace_back(text, item->property("textFormat").toInt() == 0);
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(scene.window->contentItem());
        return found;
    }
    // gtest builds a new fixture for each test, so each test gets its own harness. Its fake stays
    // null until a page makes a player, which is why tests wait on harness.fake before they read
    // the log.
    ControllerHarness harness;
};

} // namespace

TEST_F(DetailsScene, AFilmResumesStartsOverAndBecomesAFavourite)
{
    const FilmPtr film = sourcedFilm(QStringLiteral("7~123"), QStringLiteral("7"), QStringLiteral("Drama"));
    // Stored before the page opens, so the first label already offers the resume point: 30 seconds
    // reads as 00:30.
    WatchProgressStore::saveMovieProgress(*film, 30 * kSecond, 6000 * kSecond);
    openFilm(film);
    ASSERT_TRUE(waitFocus(QStringLiteral("playButton")));
    // The focus can land on Play before the panel's details have come, so the synopsis needs a
    // wait of its own.
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("synopsis")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("synopsis")), QStringLiteral("A long night."));
    EXPECT_EQ(textOf(QStringLiteral("playButton")), QStringLiteral("Resume at 00:30"));
    EXPECT_EQ(textOf(QStringLiteral("startOverButton")), QStringLiteral("Start over"));
    shot(QStringLiteral("film-details-en"));

    // Play resumes without a question, full screen.
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return topIs("FilmPlayerPage.qml") && harness.fake; }));
    // The start equals the stored 30 seconds, and the page went straight to the player on one key
    // press.
    EXPECT_EQ(lastOpen(), QStringLiteral("open %1 start=%2").arg(*filmPlayUrl(*film)).arg(30 * kSecond));
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("playerView")) &&
                                       shown(QStringLiteral("playerView"))->property("fullscreen").toBool(); }));
    playTo(600, 6000, 31);
    // Leaving full screen leaves the page; the last position is the film's.
    harness.fake->reportPlaying(false);
    scene.settle();
    // With playback paused and the scene settled, a single Escape is enough to get back to the
    // details page.
    scene.key(Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return topIs("FilmDetailsPage.qml"); }));
    EXPECT_EQ(WatchProgressStore::readMovieResumePosition(*film), 600 * kSecond);
    // The label is refreshed on return without reopening the page: 600 seconds reads as 10:00.
    ASSERT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("playButton")) == QStringLiteral("Resume at 10:00"); }));

    // Start over plays from the beginning.
    activate(QStringLiteral("startOverButton"));
    ASSERT_TRUE(pumpUntil([&] { return topIs("FilmPlayerPage.qml"); }));
    // The store still holds 600 seconds here, so an entry without a start= part shows that the
    // resume point was passed over.
    EXPECT_EQ(lastOpen(), QStringLiteral("open ") + *filmPlayUrl(*film));
    navigator->pop();
    ASSERT_TRUE(pumpUntil([&] { return topIs("FilmDetailsPage.qml"); }));

    EXPECT_EQ(textOf(QStringLiteral("favoriteButton")), QStringLiteral("Add to favorites"));
    activate(QStringLiteral("favoriteButton"));
    // The state has changed by the time the key press returns; the label follows through the event
    // loop and is waited for.
    EXPECT_TRUE(films->state().isFavorite(*film));
    ASSERT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("favoriteButton")) == QStringLiteral("Remove from favorites"); }));
    // Focus stays on the star.
    EXPECT_EQ(scene.focusName(), QStringLiteral("favoriteButton"));
}

// Names, plots, people and episode titles come from the panel: markup in them is shown as the
// characters it is, never drawn.
TEST_F(DetailsScene, OutsideTextsAreShownAsTheyAre)
{
    // Each field has its own tag and wording, so a failure message tells which field was drawn as
    // markup or left out.
    panel.on(QStringLiteral("get_vod_info"),
             HttpAnswer::json(R"({"info":{"plot":"<b>Bold</b> plot","genre":"<i>Drama</i>","director":"<u>Ann</u>",)"
                              R"("cast":"<font color=red>Bo</font>","country":"<h1>FR</h1>"}})"));
    panel.on(QStringLiteral("get_series_info"),
             HttpAnswer::json(R"({"info":{"plot":"<b>Two</b>","cast":"<i>Cy</i>"},"episodes":{"1":[)"
                              R"({"id":"a1","episode_num":1,"title":"<b>Pilot</b>","info":{"duration_secs":2400}}]}})"));
    // The marker is the synopsis that tells when a case's details have arrived. The expected texts
    // guard against an empty result: without them the plain-text check would pass on a page that
    // shows no markup.
    const struct {
        const char *name;
        std::function<void()> open;
        QString marker;
        QStringList expected;
    } cases[] = {
        {"film details", [&] { openFilm(sourcedFilm(QStringLiteral("<s>1</s>"), QStringLiteral("7"))); }, "<b>Bold</b> plot",
         {"Film <s>1</s>", "<b>Bold</b> plot", "<i>Drama</i>", "<u>Ann</u>", "<font color=red>Bo</font>", "<h1>FR</h1>"}},
        {"series details", [&] { openSeries(testSeries(QStringLiteral("<s>2</s>"))); }, "<b>Two</b>",
         {"<b>Two</b>", "<i>Cy</i>", "1. <b>Pilot</b>"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second page is pushed over the first, which is then hidden, so the walk sees the
        // texts of the current case.
        c.open();
        ASSERT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("synopsis")) == c.marker; }));
        // The synopsis can show before the other texts and the episode rows are laid out, so the
        // scene settles before the walk.
        scene.settle();
        QStringList seen;
        for (const auto &[text, plain] : markupTexts()) {
            seen.append(text);
            EXPECT_TRUE(plain) << text.toStdString();
        }
        for (const QString &text : c.expected)
            EXPECT_TRUE(seen.contains(text)) << text.toStdString() << " not shown";
    }
}

TEST_F(DetailsScene, AFilmWithoutALoginOpensAPageThatSaysItCannotPlay)
{
    // The film belongs to "8", for which no play address can be made, unlike the "7" used by the
    // other tests.
    const FilmPtr film = sourcedFilm(QStringLiteral("8~5"), QStringLiteral("8"));
    openFilm(film);
    ASSERT_TRUE(waitFocus(QStringLiteral("playButton")));
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("synopsis")) != nullptr; }));
    // The panel would have answered with "A long night.", so the fallback text shows that no
    // details reached this page.
    EXPECT_EQ(textOf(QStringLiteral("synopsis")), QStringLiteral("No synopsis available."));
    EXPECT_EQ(textOf(QStringLiteral("playButton")), QStringLiteral("Play"));
    EXPECT_EQ(shown(QStringLiteral("startOverButton")), nullptr);
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return topIs("FilmPlayerPage.qml"); }));
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("unavailableText")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("unavailableText")), QStringLiteral("Couldn't play this movie right now."));
    EXPECT_EQ(shown(QStringLiteral("playerView")), nullptr);
    // A null fake means that no player back-end was made at all, rather than one made and left
    // idle.
    EXPECT_EQ(harness.fake, nullptr);
    // Escape leaves.
    scene.key(Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return topIs("FilmDetailsPage.qml"); }));
}

TEST_F(DetailsScene, SeasonsSwitchEpisodesAskToResumeAndMarksFollowTheStore)
{
    const SeriesPtr series = testSeries(QStringLiteral("7~40"), QStringLiteral("7"), QStringLiteral("Crime"));
    openSeries(series);
    ASSERT_TRUE(waitFocus(QStringLiteral("mainActionButton")));
    EXPECT_EQ(textOf(QStringLiteral("mainActionButton")), QStringLiteral("Start S1·E1"));
    EXPECT_EQ(textOf(QStringLiteral("seasonLine")), QStringLiteral("Season 1 · 0 / 2 watched"));
    ASSERT_TRUE(shown(QStringLiteral("episode_a1")));
    // Rows of the other season are not shown, so the presence of an episode's row tells which
    // season is selected.
    EXPECT_EQ(shown(QStringLiteral("episode_b1")), nullptr);
    shot(QStringLiteral("series-details-en"));

    // The second chip shows season 2; the chip keeps the focus.
    activate(QStringLiteral("season2"));
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("episode_b1")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("episode_a1")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("seasonLine")), QStringLiteral("Season 2 · 0 / 2 watched"));
    EXPECT_EQ(scene.focusName(), QStringLiteral("season2"));

    // A row with a resume point asks; the focused answer resumes.
    storeEpisodeProgress(testEpisode(QStringLiteral("b1"), 2, 1), 300, 2400);
    // 300 of 2400 seconds are stored for this episode, so the row asks first and the focused
    // answer reads 05:00.
    activate(QStringLiteral("episode_b1"));
    ASSERT_TRUE(waitFocus(QStringLiteral("acceptButton")));
    EXPECT_EQ(textOf(QStringLiteral("acceptButton")), QStringLiteral("Resume at 05:00"));
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return topIs("EpisodePlayerPage.qml") && harness.fake; }));
    SeriesEpisode b1 = testEpisode(QStringLiteral("b1"), 2, 1);
    EXPECT_EQ(lastOpen(), QStringLiteral("open %1 start=%2").arg(*episodePlayUrl(b1)).arg(300 * kSecond));
    playTo(400, 2400, 301);
    // Left with the keys, the player gives the focus back to the episode just watched.
    for (int i = 0; i < 3 && topIs("EpisodePlayerPage.qml"); ++i) {
        // Full screen or the player's controls may each use up an Escape, so up to three are sent.
        // The loop tests the top page before each press, so no extra Escape reaches the details
        // page and closes it.
        scene.key(Qt::Key_Escape);
        pumpUntil([&] { return topIs("SeriesDetailsPage.qml"); }, 500);
    }
    ASSERT_TRUE(pumpUntil([&] { return topIs("SeriesDetailsPage.qml"); }));
    EXPECT_TRUE(waitFocus(QStringLiteral("episode_b1"))) << scene.focusName().toStdString();
    // The page came back on the season it showed, and its main action follows what was watched.
    EXPECT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("mainActionButton")) == QStringLiteral("Resume S2·E1 at 06:40"); }))
        << textOf(QStringLiteral("mainActionButton")).toStdString();
    // 400 of 2400 seconds is a resume point, not a watched episode, so the count stays at 0.
    EXPECT_EQ(textOf(QStringLiteral("seasonLine")), QStringLiteral("Season 2 · 0 / 2 watched"));

    // A row's mark, then the whole season's, both ways, against the store.
    QQuickItem *row = shown(QStringLiteral("episode_b2"));
    ASSERT_TRUE(row);
    // Each row has a child named markButton, so the search starts from this row; a search from the
    // window could find another row's button.
    QQuickItem *mark = visibleQuickItem(row, QStringLiteral("markButton"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->property("text").toString(), QStringLiteral("Mark as watched"));
    mark->forceActiveFocus();
    scene.key(Qt::Key_Return);
    EXPECT_TRUE(progressOf(QStringLiteral("b2"))->done);
    ASSERT_TRUE(pumpUntil([&] { return mark->property("text").toString() == QStringLiteral("Mark as unwatched"); }));
    EXPECT_EQ(scene.focusName(), QStringLiteral("markButton"));
    // One watched episode of two is not a watched season, so the button still offers to mark it.
    EXPECT_EQ(textOf(QStringLiteral("seasonButton")), QStringLiteral("Mark the season as watched"));
    // A double tick marks the season watched, a struck-through tick unwatched.
    const auto seasonIcon = [&] { return shown(QStringLiteral("seasonButton"))->property("iconName").toString(); };
    EXPECT_EQ(seasonIcon(), QStringLiteral("doubleCheck"));
    activate(QStringLiteral("seasonButton"));
    EXPECT_TRUE(progressOf(QStringLiteral("b1"))->done);
    ASSERT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("seasonButton")) == QStringLiteral("Mark the season as unwatched"); }));
    EXPECT_EQ(seasonIcon(), QStringLiteral("crossedCheck"));
    EXPECT_EQ(textOf(QStringLiteral("seasonLine")), QStringLiteral("Season 2 · 2 / 2 watched"));
    // The focus stayed on the season button, so a plain OK presses it again and undoes the mark.
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("seasonButton")) == QStringLiteral("Mark the season as watched"); }));
    // Unmarking removes the entries instead of clearing a flag, so the 400-second resume point of
    // b1 is gone as well.
    EXPECT_EQ(progressOf(QStringLiteral("b1")), std::nullopt);
    EXPECT_EQ(progressOf(QStringLiteral("b2")), std::nullopt);
}

TEST_F(DetailsScene, AFailedLoadFocusesRetryAndAKeyBeforeTheLoadKeepsItsFocus)
{
    const SeriesPtr series = testSeries(QStringLiteral("7~41"), QStringLiteral("7"));
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::status(500));
    openSeries(series);
    ASSERT_TRUE(waitFocus(QStringLiteral("retryButton")));
    EXPECT_EQ(textOf(QStringLiteral("retryButton")), QStringLiteral("Retry"));
    EXPECT_EQ(textOf(QStringLiteral("sectionText")), QStringLiteral("Couldn't load the series."));

    // Retry while the answer is held; the user moves to the star before it comes.
    HttpGate gate;
    // The held answer is registered before Retry is pressed, so the page stays in its loading
    // state until gate.release() and the focus can be moved in between.
    panel.on(QStringLiteral("get_series_info"), HttpAnswer::json(kTwoSeasons).heldBy(gate));
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("detailsLoading")) != nullptr; }));
    QQuickItem *star = shown(QStringLiteral("favoriteButton"));
    ASSERT_TRUE(star);
    star->forceActiveFocus();
    // Shift moves nothing but is a real key press, so the page can tell that the user has acted.
    // Moving the focus from code alone would not send a key.
    scene.key(Qt::Key_Shift);
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("mainActionButton")) != nullptr; }));
    // The test expects that nothing happens, so there is no condition to wait for. Settling twice
    // gives a late focus move the chance to show itself.
    scene.settle();
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("favoriteButton"));
}

TEST_F(DetailsScene, AnEpisodeThatEndsGoesOnWithTheNextSeasonAndTheLastOneClosesThePage)
{
    const SeriesPtr series = testSeries(QStringLiteral("7~40"), QStringLiteral("7"));
    const SeriesEpisode b1 = testEpisode(QStringLiteral("b1"), 2, 1);
    storeEpisodeProgress(b1, 300, 2400);
    // a1 is finished and, below, remembered as the last one watched, so the main action offers the
    // episode after it, S1·E2, and not b1 with its resume point.
    storeEpisodeProgress(testEpisode(QStringLiteral("a1"), 1, 1), 2400, 2400, true);
    WatchProgressStore::rememberLastEpisode(*series, EpisodeRef{QStringLiteral("a1"), QStringLiteral("7"), std::nullopt});
    openSeries(series);
    ASSERT_TRUE(waitFocus(QStringLiteral("mainActionButton")));
    EXPECT_EQ(textOf(QStringLiteral("mainActionButton")), QStringLiteral("Next episode · S1·E2"));
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return topIs("EpisodePlayerPage.qml") && harness.fake; }));
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("playerView")) != nullptr; }));

    // S1·E2 plays to its end: the player's last report, then the finish.
    playTo(2399, 2400);
    harness.fake->reportCompleted(true);
    // The address has no start= part although 300 seconds are stored for b1: going on to the next
    // episode begins it from the start and asks nothing.
    ASSERT_TRUE(pumpUntil([&] { return lastOpen() == QStringLiteral("open ") + *episodePlayUrl(b1); }));
    EXPECT_EQ(notices().text(), QStringLiteral("Next episode: S2·E1"));
    EXPECT_EQ(shown(QStringLiteral("playerView"))->property("vodTitle").toString(), QStringLiteral("Show 7~40 · S2·E1"));
    // The finished episode stays finished; the next one's stored progress is untouched.
    EXPECT_TRUE(progressOf(QStringLiteral("a2"))->isFinished());
    // Compares position, duration and the done flag together. Opening b1 from the beginning must
    // not overwrite its 300 seconds before anything has been played.
    EXPECT_EQ(progressOf(QStringLiteral("b1")), (PlaybackProgress{300 * kSecond, 2400 * kSecond, false}));
    shot(QStringLiteral("episode-advanced-en"));

    // The next button steps to the last episode, which ends the page.
    harness.fake->reportPlaying(true);
    scene.key(Qt::Key_MediaNext);
    ASSERT_TRUE(pumpUntil([&] { return lastOpen().contains(QStringLiteral("/b2.")); }));
    // b2 is the last episode of the last season, so there is nothing to go on with and the player
    // page closes itself.
    harness.fake->reportCompleted(true);
    ASSERT_TRUE(pumpUntil([&] { return topIs("SeriesDetailsPage.qml"); }));
    // The test reports no position or duration for b2 after the step, so the completion alone
    // marks it done.
    EXPECT_TRUE(progressOf(QStringLiteral("b2"))->done);
    EXPECT_EQ(WatchProgressStore::lastEpisodeOfSeries(*series), QStringLiteral("b2"));
    // The details page follows what was watched: the one unfinished episode resumes.
    EXPECT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("mainActionButton")) == QStringLiteral("Resume S2·E1 at 05:00"); }))
        << textOf(QStringLiteral("mainActionButton")).toStdString();
}

TEST_F(DetailsScene, ThePreviewsDescribeTheSelectionAndPlayAskingToResume)
{
    ManualScheduler debounce;
    // Set before the scene is loaded, so that the panes' debounce runs on this scheduler. It is a
    // local object and the app holds a pointer to it, so it has to be detached before the test
    // returns.
    setAppScheduler(&debounce);
    panel.on(QStringLiteral("get_vod_info"),
             HttpAnswer::json(R"({"info":{"plot":"A long night.","genre":"Action, Drama","releasedate":"2020"}})"));
    // The category has a leading blank and a small letter, while the panel's genre is "Drama"; the
    // meta line checked below leaves it out all the same, so the match ignores case and outer
    // blanks.
    const FilmPtr film = sourcedFilm(QStringLiteral("7~5"), QStringLiteral("7"), QStringLiteral(" drama"));
    const SeriesPtr series = testSeries(QStringLiteral("7~40"), QStringLiteral("7"), QStringLiteral("Crime"));
    // A duration of 0 still gives a resume point: 95 seconds reads as 01:35.
    WatchProgressStore::saveMovieProgress(*film, 95 * kSecond, 0);
    storeEpisodeProgress(testEpisode(QStringLiteral("a1"), 1, 1), 2400, 2400, true);
    // The panes as a wide screen places them; the navigator's view shows what opens over them.
    ASSERT_TRUE(scene.load(R"(
            property var film
            property var series
            property int viewed: 0
            Column {
                width: 520
                FilmPreviewPane {
                    objectName: "filmPane"; width: 520; height: implicitHeight
                    films: Window.window.films; navigator: App.navigator; route: App.navigator.top
                    film: Window.window.film
                }
                SeriesPreviewPane {
                    objectName: "seriesPane"; width: 520; height: implicitHeight
                    seriesHolder: Window.window.seriesHolder
                    series: Window.window.series
                    onViewSeries: Window.window.viewed += 1
                }
            }
            property FilmsHolder films
            property SeriesHolder seriesHolder
            NavigatorView { anchors.fill: parent; navigator: App.navigator; visible: App.navigator.depth > 1 }
        )",
                           "import Telvora.Shell\nimport Telvora.Browse\n", 1000, 720));
    // The properties are empty while the QML loads and are filled from here afterwards; the panes'
    // bindings pick up each value as it is set.
    scene.object->setProperty("films", QVariant::fromValue<QObject *>(films.get()));
    scene.object->setProperty("seriesHolder", QVariant::fromValue<QObject *>(seriesHolder.get()));
    scene.object->setProperty("film", QVariant::fromValue(film));
    scene.object->setProperty("series", QVariant::fromValue(series));
    // The previews wait out the debounce before they load. This clock moves by hand, so without
    // the step the synopsis would not come.
    debounce.advance(kPreviewDebounce);
    ASSERT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("synopsis")) == QStringLiteral("A long night."); }));
    // Both panes use names such as metaLine. A search from the window finds the film pane's item
    // first, so the series pane's texts are looked up from the pane itself.
    QQuickItem *seriesPane = shown(QStringLiteral("seriesPane"));
    ASSERT_TRUE(pumpUntil([&] { return visibleQuickItem(seriesPane, QStringLiteral("watchedText")) != nullptr; }));
    // The category is one of the genres: left out.
    EXPECT_EQ(textOf(QStringLiteral("metaLine")), QStringLiteral("2020  ·  Action, Drama"));
    EXPECT_EQ(textOf(QStringLiteral("resumeNote")), QStringLiteral("Resume at 01:35"));
    EXPECT_EQ(textOf(QStringLiteral("favoriteHint")), QStringLiteral("Hold OK to add or remove a favorite"));
    EXPECT_EQ(visibleQuickItem(seriesPane, QStringLiteral("metaLine"))->property("text").toString(),
              QStringLiteral("2 seasons  ·  Crime"));
    EXPECT_EQ(visibleQuickItem(seriesPane, QStringLiteral("watchedText"))->property("text").toString(),
              QStringLiteral("1 / 4 watched"));
    shot(QStringLiteral("previews-en"));

    // The hint shows only while the highlight follows the keys.
    FocusHighlightMode::instance().setTraditional(false);
    EXPECT_TRUE(pumpUntil([&] { return shown(QStringLiteral("favoriteHint")) == nullptr; }));
    // Put back for the checks that follow, since the mode is shared by the whole process.
    FocusHighlightMode::instance().setTraditional(true);

    // Play records the film, asks, and a dismissal plays nothing.
    activate(QStringLiteral("playButton"));
    ASSERT_TRUE(waitFocus(QStringLiteral("acceptButton")));
    // The film is in the recent list as soon as Play is pressed, before the question is answered.
    EXPECT_EQ(*films->state().recentIds, QStringList({"7~5"}));
    scene.key(Qt::Key_Escape);
    // The question is a route of its own, above the one at the bottom, so a depth of 1 means it
    // has closed.
    ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 1; }));
    // A player opened late by the dismissal would raise the depth again, so it is checked once
    // more after settling.
    scene.settle();
    EXPECT_EQ(navigator->depth(), 1);

    activate(QStringLiteral("viewSeriesButton"));
    EXPECT_EQ(scene.object->property("viewed").toInt(), 1);

    // The panes are not reloaded: the texts already shown have to change with the language.
    language->choose(QStringLiteral("fr"));
    EXPECT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("resumeNote")) == QStringLiteral("Reprendre à 01:35"); }));
    EXPECT_EQ(visibleQuickItem(seriesPane, QStringLiteral("metaLine"))->property("text").toString(),
              QStringLiteral("2 saisons  ·  Crime"));
    shot(QStringLiteral("previews-fr"));
    // The scene goes first, so the panes are gone before the scheduler they use is detached and
    // destroyed.
    scene.reset();
    setAppScheduler(nullptr);
}

TEST_F(DetailsScene, ACompactPageHasOnlyTheBackArrowAndASmallerPoster)
{
    // Loading again replaces the scene made in SetUp; 420 wide is narrow enough for the compact
    // layout.
    ASSERT_TRUE(scene.load("NavigatorView { anchors.fill: parent; navigator: App.navigator }",
                           "import Telvora.Shell\n", 420, 720));
    openFilm(sourcedFilm(QStringLiteral("7~5"), QStringLiteral("7")));
    ASSERT_TRUE(waitFocus(QStringLiteral("playButton")));
    ASSERT_TRUE(shown(QStringLiteral("backArrow")));
    EXPECT_EQ(shown(QStringLiteral("backButton")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("poster"))->width(), 180);
    shot(QStringLiteral("film-details-compact-en"));
    QQuickItem *arrow = shown(QStringLiteral("backArrow"));
    scene.click(arrow);
    EXPECT_TRUE(pumpUntil([&] { return navigator->depth() == 1; }));
}

// A season of 500 episodes: only the rows near the viewport are made, and the arrows still walk
// from the season's line down through the episodes, each focused row scrolled into view, and
// back up to the line.
TEST_F(DetailsScene, ALongSeasonMakesOnlyTheRowsNearTheViewAndTheArrowsWalkThroughIt)
{
    // The arrows that no panel takes move by the frame's traversal, as in the main window.
    ASSERT_TRUE(scene.load(R"(
            TvTraversalPolicy {
                anchors.fill: parent
                NavigatorView { anchors.fill: parent; navigator: App.navigator }
            }
        )",
                           "import Telvora.Shell\n", 1280, 720));
    constexpr int kEpisodes = 500;
    QByteArray episodes;
    // Builds e1 to e500 as one JSON array body, with a comma before each entry but the first.
    for (int i = 1; i <= kEpisodes; ++i)
        episodes += (i > 1 ? "," : "") + QByteArray(R"({"id":"e)") + QByteArray::number(i) + R"(","episode_num":)" +
                    QByteArray::number(i) + R"(,"info":{"duration_secs":2400}})";
    panel.on(QStringLiteral("get_series_info"),
             HttpAnswer::json(R"({"info":{"plot":"A long season."},"episodes":{"1":[)" + episodes + "]}}"));
    openSeries(testSeries(QStringLiteral("7~42"), QStringLiteral("7")));
    ASSERT_TRUE(waitFocus(QStringLiteral("mainActionButton")));
    ASSERT_TRUE(shown(QStringLiteral("episode_e1")));
    EXPECT_EQ(textOf(QStringLiteral("seasonLine")), QStringLiteral("Season 1 · 0 / 500 watched"));

    // Counts the rows that exist, shown or not, by walking the item tree from the window. It goes
    // by the "episode_" prefix of the object names, so renaming the rows would make the count 0
    // and the upper limits below would pass without testing anything.
    const auto madeRows = [&] {
        int made = 0;
        QList<QQuickItem *> pending{scene.window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName().startsWith(QLatin1String("episode_")))
                ++made;
            pending.append(item->childItems());
        }
        return made;
    };
    QQuickItem *scroller = shown(QStringLiteral("detailsScroller"));
    ASSERT_TRUE(scroller);
    // Maps the row into the scroller's coordinates and asks for the whole height to fit, with half
    // a pixel of slack for rounding. A row that is not shown counts as out of view.
    const auto inView = [&](const QString &name) {
        QQuickItem *row = shown(name);
        if (!row)
            return false;
        const QRectF rect = row->mapRectToItem(scroller, QRectF(0, 0, row->width(), row->height()));
        return rect.top() >= -0.5 && rect.bottom() <= scroller->height() + 0.5;
    };
    // The page opens at its top, the header grown by the details that came in.
    EXPECT_TRUE(inView(QStringLiteral("backButton")));
    EXPECT_TRUE(inView(QStringLiteral("title")));
    EXPECT_TRUE(inView(QStringLiteral("mainActionButton")));
    // 100 is a loose limit: it leaves room for rows kept ready beyond the viewport, yet is far
    // below the 500 a list that made them all would reach.
    EXPECT_LE(madeRows(), 100);
    shot(QStringLiteral("series-details-long-season-en"));

    shown(QStringLiteral("seasonButton"))->forceActiveFocus();
    constexpr int kSteps = 40;
    for (int i = 1; i <= kSteps; ++i) {
        const QString row = QStringLiteral("episode_e%1").arg(i);
        scene.key(Qt::Key_Down);
        // Each step waits for the focus and then for the scrolling, so that the next arrow starts
        // from a settled row.
        ASSERT_TRUE(waitFocus(row)) << "down to " << row.toStdString() << ", focus on " << scene.focusName().toStdString();
        EXPECT_TRUE(pumpUntil([&] { return inView(row); })) << row.toStdString();
    }
    EXPECT_LE(madeRows(), 100);
    EXPECT_EQ(shown(QStringLiteral("episode_e1")), nullptr) << "the rows scrolled away are let go";

    // Scrolled to the end by the pointer, the list keeps the focused row; the next arrow goes on
    // from it.
    scroller->setProperty("contentY", scroller->property("originY").toReal() +
                                          scroller->property("contentHeight").toReal() - scroller->height());
    // The position just set is the furthest the list scrolls. It counts from originY, which need
    // not be 0 in a list view, so contentHeight minus the height alone could miss the end.
    scene.settle();
    EXPECT_TRUE(shown(QStringLiteral("episode_e500")));
    // The focused row is now far outside the viewport, yet it keeps the focus instead of being let
    // go like the other rows scrolled away.
    EXPECT_EQ(scene.focusName(), QStringLiteral("episode_e%1").arg(kSteps));
    scene.key(Qt::Key_Down);
    ASSERT_TRUE(waitFocus(QStringLiteral("episode_e%1").arg(kSteps + 1))) << scene.focusName().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return inView(QStringLiteral("episode_e%1").arg(kSteps + 1)); }));
    shot(QStringLiteral("series-details-long-season-row-en"));
    // The focus is on row 41 here, so the first Up lands on 40 and the loop ends on row 1; one
    // more Up leaves the list for the season's line.
    for (int i = kSteps; i >= 1; --i) {
        const QString row = QStringLiteral("episode_e%1").arg(i);
        scene.key(Qt::Key_Up);
        ASSERT_TRUE(waitFocus(row)) << "up to " << row.toStdString() << ", focus on " << scene.focusName().toStdString();
        EXPECT_TRUE(pumpUntil([&] { return inView(row); })) << row.toStdString();
    }
    scene.key(Qt::Key_Up);
    EXPECT_TRUE(waitFocus(QStringLiteral("seasonButton"))) << scene.focusName().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return inView(QStringLiteral("seasonButton")); }));
    language->choose(QStringLiteral("fr"));
    EXPECT_TRUE(pumpUntil([&] { return textOf(QStringLiteral("seasonLine")) == QStringLiteral("Saison 1 · 0 / 500 vus"); }));
    shot(QStringLiteral("series-details-long-season-fr"));
}

// The pages open at their top on every width, however much the header grew as the details and
// the episodes came in.
TEST_F(DetailsScene, TheDetailsPagesOpenAtTheirTop)
{
    for (const bool series : {true, false}) {
        for (const int width : {1280, 560}) {
            SCOPED_TRACE(std::string(series ? "series " : "film ") + std::to_string(width));
            // The scene is made anew for each width, but the navigator keeps the pages of the
            // earlier cases; the new page goes on top and hides them.
            ASSERT_TRUE(scene.load("NavigatorView { anchors.fill: parent; navigator: App.navigator }",
                                   "import Telvora.Shell\n", width, 800));
            if (series)
                openSeries(testSeries(QStringLiteral("7~40"), QStringLiteral("7"), QStringLiteral("Crime")));
            else
                openFilm(sourcedFilm(QStringLiteral("7~5"), QStringLiteral("7")));
            ASSERT_TRUE(waitFocus(series ? QStringLiteral("mainActionButton") : QStringLiteral("playButton")));
            scene.settle();
            QQuickItem *scroller = shown(QStringLiteral("detailsScroller"));
            // The series page names its picture "cover", the film page "poster".
            QQuickItem *poster = shown(series ? QStringLiteral("cover") : QStringLiteral("poster"));
            ASSERT_TRUE(scroller && poster);
            const QRectF rect = poster->mapRectToItem(scroller, QRectF(0, 0, poster->width(), poster->height()));
            EXPECT_GE(rect.top(), 0) << "the poster's top is shown";
            // The top of the list is originY, not 0: it can shift as the header grows, so the two
            // are compared with each other.
            EXPECT_DOUBLE_EQ(scroller->property("contentY").toReal(), scroller->property("originY").toReal());
        }
    }
}
