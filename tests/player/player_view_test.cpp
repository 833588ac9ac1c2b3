// The player screen offscreen over a controller and the fake player, driven by real key and
// mouse events: texts, buttons and their rules, the channel panel, full screen and its keys,
// the double activation and the tracks sheet.

#include "controller_harness.h"
#include "player/player_controls.h"
#include "player/ui/fullscreen_host.h"
#include "shell/display_settings.h"
#include "shell/ui/fullscreen_request.h"
#include "shell/shell_scene_fixture.h"
#include "shell/theme.h"

#include <QFontMetricsF>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// Values load() writes into the QML text of the page. The props text goes in as it stands, after
// the player's other properties, so it must be valid QML, with semicolons between several
// properties. A property the page already sets, such as autoStart, can't be given again there,
// because QML refuses a property bound twice in one object.
struct SceneOptions {
    QByteArray props;    // extra PlayerView properties
    int windowWidth = 800;
    // Set apart from the window's width because the rules that follow the player's width change in
    // full screen, where the player takes the window's. With 400 here and 800 above, a test gets a
    // narrow player that has room to grow.
    int playerWidth = 800;
    int rows = 5;         // channel panel rows (row 0 has no name)
};

// Each test calls load() first, since the helpers below reach through the scene and harness it
// makes. It then plays the device's part through fake(), moves time by hand with the harness's
// scheduler and clock, and sends keys and clicks to the window. Results are read from items found
// by objectName, from the controls and controller, or from the commands the fake logged. load()
// can be called again within a test for a fresh page.
class PlayerViewTest : public ShellSceneTest {
protected:
    void SetUp() override
    {
        ShellSceneTest::SetUp();
        app.setLanguageHolder(&language);
    }
    void TearDown() override
    {
        // The scene goes before the harness because the view in it holds a pointer to the
        // controller, which the harness owns. The language holder is a member of this fixture, so
        // the app must let go of it before the fixture is destroyed.
        scene.reset();
        harness.reset();
        app.setLanguageHolder(nullptr);
        setCurrentLanguageCode(std::nullopt);
        ShellSceneTest::TearDown();
    }

    // Loads a page with a list entry above an embedded player and the window's full-screen layer.
    bool load(const SceneOptions &o = {}, PlayerDeviceFlags flags = {})
    {
        // A new harness for each load gives each case in a loop its own controller, fake log,
        // scheduler and clock. The language holder belongs to the fixture and isn't renewed here,
        // so a case that switches to French has to switch back itself.
        harness = std::make_unique<ControllerHarness>(flags);
        QByteArray rows;
        // Names carry their own index: three rows give "", "Channel 1" and "Channel 2". The page
        // starts on index 2 with the name "Channel 2", so the default agrees with the list as long
        // as there are at least three rows. Tests with fewer rows set the index themselves.
        for (int i = 0; i < o.rows; ++i)
            rows += "ListElement { name: \"" + (i == 0 ? QByteArray() : "Channel " + QByteArray::number(i)) + "\" }\n";
        // The entries "outside" and "textEntry" take the focus away from the player, and lie
        // within the 60 pixels above it so they don't overlap. The FullscreenHost comes after the
        // page's content in the text, which stacks it on top. autoStart is off so that nothing
        // plays before the controller is set.
        const QByteArray items = R"(
            Item {
                anchors.fill: parent
                TvFocusable { objectName: "outside"; width: 120; height: 40 }
                TextInput { objectName: "textEntry"; x: 200; width: 120; height: 40; activeFocusOnTab: true }
                PlayerView {
                    objectName: "playerView"
                    y: 60
                    width: )" + QByteArray::number(o.playerWidth) + R"(
                    height: 320
                    autoStart: false
                    channelName: "Channel 2"
                    channelUrl: "http://tv.example/live/2.ts"
                    channelCount: )" + QByteArray::number(o.rows) + R"(
                    currentChannelIndex: 2
                    channelModel: ListModel { )" + rows + R"( }
                    )" + o.props + R"(
                }
            }
            FullscreenHost { id: host; objectName: "host"; anchors.fill: parent; drivesWindow: false }
            NoticeBar { objectName: "noticeBar"; center: App.notices; clearOf: host.content }
        )";
        if (!scene.load(items, "import Telvora.Shell\nimport Telvora.Player\n", o.windowWidth, 600))
            return false;
        // The order matters: the view needs its controller before start() can open the stream.
        // That start() is the first "open" in the fake's log, so tests that count opens begin from
        // one.
        view()->setProperty("controller", QVariant::fromValue(harness->controller.get()));
        QMetaObject::invokeMethod(view(), "start");
        // A duration of zero stands for a length not known yet. Tests that need a film's length
        // report one after load(), and the seek bar test relies on the bar taking no focus until
        // then.
        harness->fake->reportDuration(0);
        scene.settle();
        return true;
    }

    QQuickItem *view() const { return scene.item(QStringLiteral("playerView")); }
    PlayerControls *controls() const { return view()->property("controls").value<PlayerControls *>(); }
    PlayerController *controller() const { return harness->controller.get(); }
    FakeMediaPlayer *fake() const { return harness->fake; }
    QQuickItem *item(const char *name) const { return scene.item(QString::fromLatin1(name)); }
    // Reads through the item without checking it, so the item must exist, though it may be hidden.
    // Tests of panels that are built on demand assert on item() or shown() first.
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    QString tooltip(const char *name) const { return item(name)->property("tooltip").toString(); }
    // An item that was never created and one that exists but is hidden both count as not shown.
    // Where the difference matters, a test compares item() with nullptr.
    bool shown(const char *name) const { return item(name) && item(name)->isVisible(); }
    void french() { language.setLanguage(QStringLiteral("fr")); }
    // Sends the press and its release straight to the window, so the handlers have run when this
    // returns. What they start afterwards, such as a fade or a panel being built, still needs
    // pumpUntil() or settle(). The repeat flag goes on the press alone, as for a key held down.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(scene.window, &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(scene.window, &release);
    }
    // This is a toggle, so calling it in full screen would leave it. The settle lets the layout
    // follow the move before a test measures or clicks anything.
    void fullscreen()
    {
        controls()->toggleFullscreen();
        scene.settle();
    }

    // Declared before the holder, which takes a reference to it: members are built in this order
    // and destroyed in the reverse one, so the store outlives its user.
    MemoryPreferenceStore prefs;
    LanguageHolder language{prefs};
    std::unique_ptr<ControllerHarness> harness;
};

// A film shows its buffer percentage strictly between 0 and 100, without decimals, so 42.7 reads
// 42%. At 0 and at 100 there is no line. A live channel ignores the percentage and shows the count
// of reconnects instead, out of three.
TEST_F(PlayerViewTest, SpinnerLineShowsLoadingForFilmsAndReconnectsForLive)
{
    struct Case {
        const char *name;
        bool french;
        bool vod;
        double percent;
        int failures;
        const char *line;
    };
    const Case cases[] = {
        {"film 42 en", false, true, 42.7, 0, "Loading\u2026 42%"},
        {"film 42 fr", true, true, 42, 0, "Chargement\u2026 42 %"},
        {"live 42", false, false, 42, 0, ""},
        {"film 0", false, true, 0, 0, ""},
        {"film 100", false, true, 100, 0, ""},
        {"live first reconnect", false, false, 0, 1, "Reconnecting\u2026 (1/3)"},
        {"live third reconnect fr", true, false, 0, 3, "Reconnexion\u2026 (3/3)"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(load({c.vod ? "vod: true" : ""})) << c.name;
        if (c.french)
            french();
        fake()->reportBufferPercent(c.percent);
        for (int i = 0; i < c.failures; ++i) {
            controller()->fail(PlayerError::noResponse);
            // Eight seconds let the waiting reconnect run before the next failure, so that it
            // counts as another attempt. Three failures need two such waits. None follows the last
            // failure, because the line is read just after it.
            if (i + 1 < c.failures)
                harness->scheduler.advance(std::chrono::seconds(8));
        }
        scene.settle();
        EXPECT_EQ(text("loadingText"), QString::fromUtf8(c.line)) << c.name;
        // An expected empty string means both no text and a hidden item. The text is read in that
        // case too, so the item exists even when there is nothing to show.
        EXPECT_EQ(shown("loadingText"), *c.line != 0) << c.name;
        // The holder outlives the page, so without this the next English case would still be read
        // in French.
        language.setLanguage(std::nullopt);
    }
}

// The message depends on two things: the kind of failure, and whether a channel, a movie or an
// episode was playing. The text for a video that is too heavy names no kind of content, so the
// live and film cases share one string.
TEST_F(PlayerViewTest, ErrorPanelNamesWhatFailed)
{
    enum What { live, film, episode };
    struct Case {
        What what;
        PlayerError kind;
        bool french;
        const char *message;
    };
    const char *heavyEn = "This TV can't decode this video (its format or resolution is too demanding for its video "
                          "hardware). It was stopped so as not to freeze the device.";
    const Case cases[] = {
        {live, PlayerError::tooHeavy, false, heavyEn},
        {film, PlayerError::tooHeavy, false, heavyEn},
        {episode, PlayerError::tooHeavy, true,
         "Ce téléviseur ne parvient pas à décoder cette vidéo (format ou résolution trop exigeants pour son processeur "
         "vidéo). Elle a été arrêtée pour ne pas bloquer l'appareil."},
        {live, PlayerError::noResponse, false, "This channel isn't responding."},
        {film, PlayerError::noResponse, false, "This movie isn't responding."},
        {episode, PlayerError::noResponse, false, "This episode isn't responding."},
        {live, PlayerError::failed, false, "Couldn't play this channel right now."},
        {film, PlayerError::failed, false, "Couldn't play this movie right now."},
        {episode, PlayerError::failed, false, "Couldn't play this episode right now."},
        {live, PlayerError::noResponse, true, "Cette chaîne ne répond pas."},
        {film, PlayerError::failed, true, "Impossible de lire ce film pour le moment."},
        {episode, PlayerError::noResponse, true, "Cet épisode ne répond pas."},
        {live, PlayerError::certificateRefused, false,
         "Couldn't play this channel: its secure connection couldn't be verified (the server's certificate isn't "
         "valid for its address or isn't trusted)."},
        {film, PlayerError::certificateRefused, true,
         "Impossible de lire ce film : sa connexion sécurisée n'a pas pu être vérifiée (le certificat du serveur "
         "n'est pas valide pour son adresse ou n'est pas reconnu)."},
        {episode, PlayerError::certificateRefused, false,
         "Couldn't play this episode: its secure connection couldn't be verified (the server's certificate isn't "
         "valid for its address or isn't trusted)."},
    };
    for (const Case &c : cases) {
        const QByteArray props = c.what == live ? "" : c.what == film ? "vod: true" : "vod: true; isEpisode: true";
        PlayerDeviceFlags flags;
        // The flags must be ready before load(), as they are handed to the harness when it is
        // built. The too-heavy cases need a television, which their message also speaks of.
        flags.isTvDevice = c.kind == PlayerError::tooHeavy;
        ASSERT_TRUE(load({props}, flags));
        if (c.french)
            french();
        // This error isn't injected with fail() like the others but brought about: the values say
        // that an HEVC picture of 1920 by 1080 is decoded without hardware, and playing then makes
        // the controller find that out itself.
        if (c.kind == PlayerError::tooHeavy) {
            fake()->nativeValues = {{"hwdec-current", "no"}, {"current-tracks/video/codec", "hevc"},
                                    {"current-tracks/video/demux-w", "1920"}, {"current-tracks/video/demux-h", "1080"}};
            harness->play();
        } else {
            // A live stream shows its error after its three reconnects; a refused certificate at once.
            const bool reconnects = c.what == live && c.kind != PlayerError::certificateRefused;
            // Four rounds for a live channel: the first three failures are each followed by a
            // reconnect, and the fourth finds none left and shows the panel. A film, an episode or
            // a refused certificate gets there with one failure.
            for (int i = 0; i < (reconnects ? 4 : 1); ++i) {
                controller()->fail(c.kind);
                harness->scheduler.advance(std::chrono::seconds(8));
            }
        }
        scene.settle();
        // The panel's items exist only while there is an error, so this must hold before text()
        // reads from one.
        ASSERT_TRUE(item("errorText")) << c.message;
        EXPECT_EQ(text("errorText"), QString::fromUtf8(c.message));
        EXPECT_EQ(text("retryText"), c.french ? QStringLiteral("Réessayer") : QStringLiteral("Retry"));
        language.setLanguage(std::nullopt);
    }
}

TEST_F(PlayerViewTest, RetryStartsAgain)
{
    // A film, because a single error brings up its panel with no reconnects in between.
    ASSERT_TRUE(load({"vod: true"}));
    fake()->reportError(QStringLiteral("boom"));
    scene.settle();
    // Counted just before the click, since load() has already opened the stream once. The click
    // must add exactly one more.
    const int opens = harness->opens();
    scene.click(item("retryButton"));
    EXPECT_EQ(harness->opens(), opens + 1);
    scene.settle();
    // The panel is gone from the scene, not just hidden, which is why this compares with nullptr
    // rather than using shown().
    EXPECT_EQ(item("errorText"), nullptr);
}

// The limit for the wide bar is 560 pixels of player width: at 559 the slider and reload button
// are absent, at 560 both are there. A television hides the slider and the mute button even at 800
// but keeps reload. The window stays 800 wide throughout, so it is the player's width that
// decides.
TEST_F(PlayerViewTest, WideAndTelevisionChooseTheButtons)
{
    struct Case {
        int width;
        bool tv;
        bool slider;
        bool reload;
        bool mute;
    };
    for (const Case c : {Case{559, false, false, false, true}, Case{560, false, true, true, true},
                         Case{800, true, false, true, false}}) {
        PlayerDeviceFlags flags;
        flags.isTvDevice = c.tv;
        SceneOptions o;
        o.playerWidth = c.width;
        ASSERT_TRUE(load(o, flags));
        EXPECT_EQ(shown("volumeSlider"), c.slider) << c.width << c.tv;
        EXPECT_EQ(shown("reloadButton"), c.reload) << c.width << c.tv;
        EXPECT_EQ(shown("muteButton"), c.mute) << c.width << c.tv;
    }
}

// In full screen the width is the window's: a narrow preview gets the wide bar there, and its
// own again once back.
TEST_F(PlayerViewTest, FullScreenTakesTheWideBar)
{
    SceneOptions o;
    // 400 is under the 560 limit and the default window of 800 is over it, so the same player
    // crosses the limit on the way into full screen and again on the way out.
    o.playerWidth = 400;
    ASSERT_TRUE(load(o));
    EXPECT_FALSE(shown("volumeSlider"));
    EXPECT_FALSE(shown("reloadButton"));
    fullscreen();
    EXPECT_TRUE(shown("volumeSlider"));
    EXPECT_TRUE(shown("reloadButton"));
    EXPECT_TRUE(controls()->wide());
    controls()->toggleFullscreen();
    scene.settle();
    EXPECT_FALSE(shown("volumeSlider"));
    EXPECT_FALSE(controls()->wide());
}

// A live channel in full screen names itself in the header (with no Back); embedded it does
// not, and a film's header keeps its title and Back.
TEST_F(PlayerViewTest, FullScreenNamesTheLiveChannel)
{
    ASSERT_TRUE(load({"channelCategory: \"News\""}));
    harness->play();
    EXPECT_FALSE(shown("playerHeader"));
    fullscreen();
    ASSERT_TRUE(shown("playerHeader"));
    EXPECT_EQ(text("headerTitle"), QStringLiteral("Channel 2"));
    EXPECT_EQ(text("headerCategory"), QStringLiteral("News"));
    EXPECT_FALSE(shown("backButton"));
    // Name and address change on the loaded page, as its bindings would do when zapping. The
    // header is read with no settle in between, so it has to follow at once.
    view()->setProperty("channelName", QStringLiteral("Channel 3"));
    view()->setProperty("channelUrl", QStringLiteral("http://tv.example/live/3.ts"));
    EXPECT_EQ(text("headerTitle"), QStringLiteral("Channel 3"));
    controls()->toggleFullscreen();
    scene.settle();
    EXPECT_FALSE(shown("playerHeader"));

    ASSERT_TRUE(load({"vod: true; vodTitle: \"A film\"; hasBack: true"}));
    EXPECT_TRUE(shown("playerHeader"));
    EXPECT_TRUE(shown("backButton"));
    EXPECT_EQ(text("headerTitle"), QStringLiteral("A film"));
}

// The last second that still shows the button is 599, and at 600 it is gone. The film at 10
// seconds shows that an early position isn't enough without isEpisode.
TEST_F(PlayerViewTest, SkipIntroOnlyInAnEpisodesFirstTenMinutes)
{
    struct Case {
        const char *props;
        qint64 seconds;
        bool shown;
    };
    for (const Case c : {Case{"vod: true; isEpisode: true", 599, true}, Case{"vod: true; isEpisode: true", 600, false},
                         Case{"vod: true", 10, false}}) {
        ASSERT_TRUE(load({c.props}));
        // Times are in microseconds: this is 3000 seconds, or 50 minutes, so all the positions
        // tried lie well inside the length.
        fake()->reportDuration(3'000'000'000);
        harness->play(c.seconds * 1'000'000);
        scene.settle();
        EXPECT_EQ(shown("skipIntroButton"), c.shown) << c.props << c.seconds;
    }
}

// A target beyond either end is held at that end. Ten back from 4 seconds would be -6 and becomes
// 0; ten forward from 95 would be 105 and becomes the 100 seconds of the film. From 20 the step
// fits, and gives 30.
TEST_F(PlayerViewTest, SeekButtonsStayInsideTheFilm)
{
    struct Case {
        const char *button;
        qint64 at;
        const char *seek;
    };
    for (const Case c : {Case{"skipIntroButton", 95, "seek 100000000"}, Case{"back10Button", 4, "seek 0"},
                         Case{"forward10Button", 95, "seek 100000000"}, Case{"forward10Button", 20, "seek 30000000"}}) {
        ASSERT_TRUE(load({"vod: true; isEpisode: true"}));
        fake()->reportDuration(100'000'000);
        harness->play(c.at * 1'000'000);
        scene.settle();
        // Emptied just before the click, so the one seek compared below can come from nothing but
        // the button.
        fake()->log.clear();
        scene.click(item(c.button));
        EXPECT_EQ(fake()->logged(QStringLiteral("seek")), QStringList{c.seek}) << c.button << " " << c.at;
    }
}

// With three rows, next from 2 goes to 0 and previous from 0 goes to 2. A list of one has nowhere
// to go, and an index of -1 means the current channel isn't in the list; both disable the button.
TEST_F(PlayerViewTest, ChannelButtonsWrapAndNeedAListOfTwoHoldingTheChannel)
{
    struct Case {
        int rows;
        int current;
        const char *button;
        int selected; // -1: disabled
    };
    for (const Case c : {Case{3, 2, "nextChannelButton", 0}, Case{3, 0, "previousChannelButton", 2},
                         Case{1, 0, "nextChannelButton", -1}, Case{4, -1, "previousChannelButton", -1}}) {
        SceneOptions o;
        o.rows = c.rows;
        ASSERT_TRUE(load(o));
        view()->setProperty("currentChannelIndex", c.current);
        QSignalSpy spy(view(), SIGNAL(channelSelected(int)));
        scene.settle();
        EXPECT_EQ(item(c.button)->isEnabled(), c.selected >= 0) << c.rows << " " << c.current;
        // A disabled button is clicked as well, to show that no signal comes from it: the spy must
        // then stay empty.
        scene.click(item(c.button));
        ASSERT_EQ(spy.size(), c.selected >= 0 ? 1 : 0);
        if (c.selected >= 0)
            EXPECT_EQ(spy[0][0].toInt(), c.selected);
    }
}

// The page's bindings give the view another channel: that channel's stream is the one opened,
// at once, every time.
TEST_F(PlayerViewTest, EveryChannelThePageGivesPlaysItsOwnStream)
{
    ASSERT_TRUE(load());
    QStringList expected{QStringLiteral("open http://tv.example/live/2.ts")};
    EXPECT_EQ(fake()->logged(QStringLiteral("open ")), expected);
    // Name and address are set one after the other, as two changes. The whole list of opens is
    // compared each round, with no settle, so a late open, one for the former address or a second
    // one for the same channel would fail.
    for (int n = 3; n <= 6; ++n) {
        const QString url = QStringLiteral("http://tv.example/live/%1.ts").arg(n);
        view()->setProperty("channelName", QStringLiteral("Channel %1").arg(n));
        view()->setProperty("channelUrl", url);
        expected << QStringLiteral("open ") + url;
        EXPECT_EQ(fake()->logged(QStringLiteral("open ")), expected) << n;
    }
}

// The panel is built with the current channel third from the top, then, once shown, centres
// it and gives it the focus. Its rows are its own list's: the current row is the panel's.
TEST_F(PlayerViewTest, ChannelPanelOpensCentredOnTheCurrentChannelAndFocusesIt)
{
    struct Case {
        int index;
        int rows;
    };
    // One index near the top, one in the middle and one near the bottom of 20 rows, since a row
    // close to either end can't be centred and the list stops at its limit.
    for (const Case c : {Case{1, 20}, Case{9, 20}, Case{18, 20}}) {
        SceneOptions o;
        o.rows = c.rows;
        ASSERT_TRUE(load(o));
        // The zapping list is another one: the panel's current row is its own.
        view()->setProperty("currentChannelIndex", 0);
        view()->setProperty("panelCurrentIndex", c.index);
        harness->play();
        fullscreen();
        press(Qt::Key_Left); // opens the panel on a live channel
        // The panel is built some time after the key, so the list has to be waited for before it
        // is measured.
        ASSERT_TRUE(pumpUntil([&] { return item("channelPanelList") != nullptr; }));
        QQuickItem *list = item("channelPanelList");
        ASSERT_TRUE(pumpUntil([&] { return scene.focusName() == QLatin1String("panelCurrentChannel"); })) << c.index;
        const double viewport = list->height();
        // Rows are 64 high. With a viewport of 500, row 9 starts at 576 and is centred at 576 -
        // 218 = 358. Row 1 would need 64 - 218, below zero, and stays at 0. Row 18 would need 934,
        // but the list ends at 1280 - 500 = 780.
        const double centred = std::clamp(c.index * 64 - (viewport - 64) / 2, 0.0, c.rows * 64 - viewport);
        EXPECT_TRUE(pumpUntil([&] { return list->property("contentY").toDouble() == centred; }))
            << c.index << ": " << list->property("contentY").toDouble() << " for " << centred;
        EXPECT_EQ(scene.focusName(), QStringLiteral("panelCurrentChannel")) << c.index;
        // No channelCategory is given on this page, so the panel falls back to this general title.
        // The next test gives one and reads it here instead.
        EXPECT_EQ(text("channelPanelTitle"), QStringLiteral("All channels"));
    }
}

TEST_F(PlayerViewTest, ChannelPanelRowsChooseAndCloseWithFocusBack)
{
    ASSERT_TRUE(load({"channelCategory: \"News\""}));
    // A row chosen in the panel is announced by zap, while the previous and next buttons of the
    // bar use channelSelected. A page has to listen to both.
    QSignalSpy zaps(view(), SIGNAL(zap(int)));
    harness->play();
    fullscreen();
    press(Qt::Key_Left);
    ASSERT_TRUE(pumpUntil([&] { return item("channelPanelList") != nullptr; }));
    scene.settle();
    EXPECT_EQ(text("channelPanelTitle"), QStringLiteral("News"));
    // The unnamed row's logo place reads "?".
    ASSERT_TRUE(item("panelRow-0"));
    // The search starts from the row, because the placeholders of all the rows share one object
    // name.
    EXPECT_EQ(findQuickItem(item("panelRow-0"), QStringLiteral("panelPlaceholder"))->property("text").toString(),
              QStringLiteral("?"));
    EXPECT_EQ(findQuickItem(item("panelRow-1"), QStringLiteral("panelPlaceholder"))->property("text").toString(),
              QStringLiteral("C"));
    // The arrows move among the rows; Right closes and the player takes the focus back.
    press(Qt::Key_Down);
    // The focus starts on the current channel, index 2, so one step down lands on row 3.
    EXPECT_EQ(scene.focusName(), QStringLiteral("panelRow-3"));
    press(Qt::Key_Right);
    ASSERT_TRUE(pumpUntil([&] { return scene.focusName() == QLatin1String("player"); }));
    EXPECT_FALSE(controller()->channelPanelOpen());
    // Choosing a row zaps there and closes the panel.
    press(Qt::Key_Left);
    // The panel is built again on reopening. Row 4 is the last of the default five, and the settle
    // after it lets the panel come to rest so that the click lands on the row.
    ASSERT_TRUE(pumpUntil([&] { return item("panelRow-4") != nullptr; }));
    scene.settle();
    scene.click(item("panelRow-4"));
    ASSERT_EQ(zaps.size(), 1);
    EXPECT_EQ(zaps[0][0].toInt(), 4);
    EXPECT_FALSE(controller()->channelPanelOpen());
}

TEST_F(PlayerViewTest, MuteRestoresTheSavedVolume)
{
    ASSERT_TRUE(load());
    // The volume reported by the player is what gets saved. The first click then sends 0, and the
    // second sends back the 35 it had before.
    fake()->reportVolume(35);
    scene.settle();
    EXPECT_EQ(tooltip("muteButton"), QStringLiteral("Mute"));
    scene.click(item("muteButton"));
    scene.click(item("muteButton"));
    EXPECT_EQ(fake()->logged(QStringLiteral("volume")), (QStringList{"volume 0", "volume 35"}));

    // The slider down to 0, then the button: the last saved volume.
    fake()->log.clear();
    QQuickItem *slider = item("volumeSlider");
    // One pixel from the left edge is the bottom of the slider's range. Reaching 0 this way must
    // not replace the saved 35, or the button would have nothing to go back to.
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, slider->mapToScene(QPointF(1, slider->height() / 2)).toPoint());
    scene.settle();
    EXPECT_EQ(controller()->volume(), 0);
    EXPECT_EQ(tooltip("muteButton"), QStringLiteral("Turn sound on"));
    scene.click(item("muteButton"));
    // The slider logs volume commands of its own, so just the last one is compared.
    EXPECT_EQ(fake()->logged(QStringLiteral("volume")).last(), QStringLiteral("volume 35"));

    // With nothing saved the button gives 100.
    ASSERT_TRUE(load());
    QQuickItem *fresh = item("volumeSlider");
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, fresh->mapToScene(QPointF(1, fresh->height() / 2)).toPoint());
    scene.settle();
    scene.click(item("muteButton"));
    EXPECT_EQ(fake()->logged(QStringLiteral("volume")).last(), QStringLiteral("volume 100"));
}

TEST_F(PlayerViewTest, DisplayButtonCyclesThroughThreeFitsBackToFit)
{
    ASSERT_TRUE(load());
    QStringList tooltips{tooltip("displayButton")};
    for (int i = 0; i < 3; ++i) {
        scene.click(item("displayButton"));
        tooltips << tooltip("displayButton");
    }
    EXPECT_EQ(tooltips, (QStringList{"Display: Fit", "Display: Fill", "Display: Stretch", "Display: Fit"}));
    // Each step writes both settings, so that it undoes what the last one left. Fill sets panscan
    // to 1.0 and keeps the aspect, Stretch puts panscan back to 0.0 and drops the aspect, and Fit
    // restores the aspect. Three entries for three clicks also show that the starting Fit writes
    // nothing.
    EXPECT_EQ(fake()->logged(QStringLiteral("set panscan")),
              (QStringList{"set panscan=1.0", "set panscan=0.0", "set panscan=0.0"}));
    EXPECT_EQ(fake()->logged(QStringLiteral("set keepaspect")),
              (QStringList{"set keepaspect=yes", "set keepaspect=no", "set keepaspect=yes"}));
    // The label must change with the language alone, with no further click. French puts a no-break
    // space before the colon.
    french();
    scene.settle();
    EXPECT_EQ(tooltip("displayButton"), QStringLiteral("Affichage\u00a0: Ajuster"));
}

// Three seconds without use hide the controls while playing. Paused, they stay. With
// autoHideControls off they stay too, but just while the player is embedded: the same page in full
// screen hides them again.
TEST_F(PlayerViewTest, ControlsHideOnlyWhilePlayingAndNotOnTheCompactLivePageEmbedded)
{
    struct Case {
        const char *name;
        QByteArray props;
        bool playing;
        bool full;
        bool shownAfter;
    };
    const Case cases[] = {
        {"playing", "", true, false, false},
        {"paused", "vod: true", false, false, true},
        {"compact page embedded", "autoHideControls: false", true, false, true},
        {"compact page in full screen", "autoHideControls: false", true, true, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(load({c.props}));
        harness->play();
        if (!c.playing)
            fake()->reportPlaying(false);
        if (c.full)
            fullscreen();
        // The pointer rests on the picture, away from the header and the bar.
        QTest::mouseMove(scene.window, item("playerContent")->mapToScene(QPointF(item("playerContent")->width() / 2,
                                                                              item("playerContent")->height() / 2)).toPoint());
        scene.settle();
        harness->scheduler.advance(std::chrono::seconds(3));
        // The scheduler's time is moved by hand, but the fade that follows is an animation which
        // needs the event loop, so the opacity is waited for rather than read once.
        ASSERT_TRUE(pumpUntil([&] {
            return item("controlsColumn")->property("opacity").toDouble() == (c.shownAfter ? 1.0 : 0.0);
        })) << c.name;
        EXPECT_EQ(controls()->controlsShown(), c.shownAfter) << c.name;
    }
}

TEST_F(PlayerViewTest, EscapeInFullscreenHidesThenLeaves)
{
    ASSERT_TRUE(load());
    harness->play();
    fullscreen();
    // Three things must agree: the controls' state, the host being active, and whose child the
    // player's content is. The content moves into the host for full screen and must be the view's
    // child again after leaving.
    auto *host = qobject_cast<FullscreenHost *>(item("host"));
    ASSERT_TRUE(host->active());
    EXPECT_EQ(scene.focusName(), QStringLiteral("player"));
    // The controls are up on entering full screen, so the first Escape is spent on hiding them and
    // the second leaves.
    press(Qt::Key_Escape);
    EXPECT_TRUE(controls()->fullscreen());
    EXPECT_FALSE(controls()->controlsShown());
    press(Qt::Key_Escape);
    EXPECT_FALSE(controls()->fullscreen());
    EXPECT_FALSE(host->active());
    EXPECT_EQ(item("playerContent")->parentItem(), view());

    // Paused, the first Escape leaves.
    fake()->reportPlaying(false);
    fullscreen();
    press(Qt::Key_Escape);
    EXPECT_FALSE(controls()->fullscreen());
}

// A notice shown over a full-screen player (the next episode's) keeps above its control bar
// while the controls show, and goes down to the edge once they hide.
TEST_F(PlayerViewTest, ANoticeOverTheFullscreenPlayerKeepsClearOfItsControls)
{
    ASSERT_TRUE(load({"vod: true; isEpisode: true; hasNextEpisode: true"}));
    harness->play();
    fullscreen();
    app.notices()->showSnack(QStringLiteral("Next episode: S2·E1"));
    scene.settle();
    QQuickItem *bar = item("noticeBar");
    ASSERT_TRUE(bar->isVisible());
    // The notice and the control bar have different parents, so both edges are turned into scene
    // coordinates before they are compared. There y grows downwards: a bottom edge no greater than
    // the other's top edge means no overlap.
    const auto bottomOf = [](QQuickItem *i) { return i->mapToScene(QPointF(0, i->height())).y(); };
    const auto topOf = [](QQuickItem *i) { return i->mapToScene(QPointF(0, 0)).y(); };
    QQuickItem *controlBar = item("playerControlBar");
    ASSERT_TRUE(controlBar);

    press(Qt::Key_Down);
    ASSERT_TRUE(pumpUntil([&] { return item("controlsColumn")->property("opacity").toDouble() == 1.0; }));
    scene.settle();
    EXPECT_LE(bottomOf(bar), topOf(controlBar)) << "the notice covers the controls' bottom row";

    harness->scheduler.advance(std::chrono::seconds(3));
    ASSERT_TRUE(pumpUntil([&] { return !item("controlsColumn")->isVisible(); }));
    scene.settle();
    // With the controls gone the notice rests 16 pixels above the bottom of the window. The wait
    // above is for the column to be invisible, which frees the space, and not just for its fade.
    EXPECT_DOUBLE_EQ(bottomOf(bar), scene.window->height() - 16);
    app.notices()->hideCurrent();
}

// Enter means different things by focus: on the player itself it opens full screen, on a control
// it works that control. Right moves from the player to the play button, so the second Enter must
// pause and leave the full screen alone.
TEST_F(PlayerViewTest, EnterOnTheFocusedPlayerOpensFullscreenAndRightFocusesPlay)
{
    ASSERT_TRUE(load());
    harness->play();
    item("player")->forceActiveFocus();
    press(Qt::Key_Return);
    EXPECT_TRUE(controls()->fullscreen());
    EXPECT_EQ(item("playerContent")->parentItem(), item("host"));
    press(Qt::Key_Right);
    EXPECT_TRUE(pumpUntil([&] { return scene.focusName() == QLatin1String("playButton"); }));
    // The play button is a control: Enter on it pauses, the key does not leave full screen.
    press(Qt::Key_Return);
    EXPECT_EQ(fake()->logged(QStringLiteral("pause")).size(), 1);
    EXPECT_TRUE(controls()->fullscreen());
}

// The gap allowed between two Enters lies between 400 and 460 milliseconds. Even a quick pair does
// nothing in a window 500 wide, or while a text field has the focus.
TEST_F(PlayerViewTest, TwoActivationsOutsideThePlayerCloseTogetherOpenFullscreen)
{
    struct Case {
        const char *name;
        int windowWidth;
        const char *focus;
        qint64 gapMs;
        bool fullscreen;
    };
    const Case cases[] = {
        {"400 ms apart", 800, "outside", 400, true},
        {"460 ms apart", 800, "outside", 460, false},
        {"compact window", 500, "outside", 400, false},
        {"in a text field", 800, "textEntry", 400, false},
    };
    for (const Case &c : cases) {
        SceneOptions o;
        o.windowWidth = c.windowWidth;
        o.playerWidth = c.windowWidth;
        ASSERT_TRUE(load(o));
        item(c.focus)->forceActiveFocus();
        press(Qt::Key_Return);
        // The gap is measured on the harness's clock, which is separate from its scheduler.
        // Nothing really waits, so the gap is exact however slow the machine is.
        harness->clock.advanceMillis(c.gapMs);
        press(Qt::Key_Return);
        EXPECT_EQ(controls()->fullscreen(), c.fullscreen) << c.name;
    }
}

TEST_F(PlayerViewTest, FullscreenRequestOfThePageOpensAfterStart)
{
    FullscreenRequest request;
    ASSERT_TRUE(load());
    view()->setProperty("fullscreenRequest", QVariant::fromValue(&request));
    // Handing the request over doesn't open anything by itself; trigger() does. The result is then
    // waited for, as it need not come within the call.
    EXPECT_FALSE(controls()->fullscreen());
    request.trigger();
    EXPECT_TRUE(pumpUntil([&] { return controls()->fullscreen(); }));
}

// With one video and one audio track there is nothing to choose between, so neither gets a
// section. A live stream is left with a single line of text, while a film still has its speeds.
TEST_F(PlayerViewTest, TracksSheetShowsTheTextOrTheSpeeds)
{
    struct Case {
        bool vod;
        QStringList rows;
        const char *focused;
    };
    // Row 0 is the heading and the speeds follow it, so 1× is row 3: the sheet opens with the
    // focus on the current speed. The live case has no row to focus, hence the null.
    const Case cases[] = {
        {false, {"This stream has no other track."}, nullptr},
        {true, {"PLAYBACK SPEED", "0.5\u00D7", "0.75\u00D7", "1\u00D7", "1.25\u00D7", "1.5\u00D7", "2\u00D7"}, "trackRow-3"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(load({c.vod ? "vod: true" : ""}));
        MediaTracks tracks;
        MediaTrack video;
        video.id = QStringLiteral("1");
        video.height = 720;
        MediaTrack audio;
        audio.id = QStringLiteral("1");
        tracks.video = {video};
        tracks.audio = {audio};
        fake()->reportTracks(tracks);
        harness->play();
        scene.click(item("tracksButton"));
        ASSERT_TRUE(pumpUntil([&] { return item("trackRow-0") != nullptr; }));
        scene.settle();
        QStringList rows;
        // Rows are numbered without gaps, so the first number with no item ends the loop. A row
        // with no text of its own is an entry, whose label is its second child; value(1) gives
        // null instead of failing when there is no such child.
        for (int i = 0; QQuickItem *row = item(QStringLiteral("trackRow-%1").arg(i).toLatin1().constData()); ++i) {
            QString t = row->property("text").toString();
            if (t.isEmpty())
                if (QQuickItem *label = row->childItems().value(1))
                    t = label->property("text").toString();
            rows << t;
        }
        EXPECT_EQ(rows, c.rows);
        if (c.focused)
            EXPECT_EQ(scene.focusName(), QString::fromLatin1(c.focused));
        press(Qt::Key_Escape);
        EXPECT_TRUE(pumpUntil([&] { return !controls()->tracksSheetOpen(); }));
    }
}

// The current audio track and the current speed are drawn bold, every other entry at the
// regular weight: measured as drawn against the same words in the regular face.
TEST_F(PlayerViewTest, TracksSheetDrawsTheCurrentEntriesBold)
{
    // The app's own fonts must be loaded before the page is, or the two weights would be drawn and
    // measured in some fallback face.
    ASSERT_TRUE(loadAppFonts());
    ASSERT_TRUE(load({"vod: true"}));
    MediaTracks tracks;
    MediaTrack french;
    french.id = QStringLiteral("1");
    french.language = QStringLiteral("fre");
    MediaTrack english;
    english.id = QStringLiteral("2");
    english.language = QStringLiteral("eng");
    // Two audio tracks, so that the sheet has a choice to show, with "Automatic" beside them. The
    // second is the current one, which makes "English" the bold entry while "Français" stays
    // regular.
    tracks.audio = {french, english};
    tracks.currentAudio = QStringLiteral("2");
    fake()->reportTracks(tracks);
    harness->play();
    scene.click(item("tracksButton"));
    ASSERT_TRUE(pumpUntil([&] { return item("trackRow-0") != nullptr; }));
    scene.settle();

    const QStringList bold{QStringLiteral("English"), QStringLiteral("1\u00D7")};
    const QStringList regular{QStringLiteral("Automatic"), QStringLiteral("Français"), QStringLiteral("0.5\u00D7"),
                              QStringLiteral("2\u00D7")};
    int measured = 0;
    for (int i = 0; QQuickItem *row = item(QStringLiteral("trackRow-%1").arg(i).toLatin1().constData()); ++i) {
        QQuickItem *label = visibleQuickItem(row, QStringLiteral("trackLabel"));
        // Headings have no visible label of this name and are passed over. So are entries in
        // neither list, such as 0.75×.
        if (!label)
            continue;
        const QString text = label->property("text").toString();
        if (!bold.contains(text) && !regular.contains(text))
            continue;
        SCOPED_TRACE(text.toStdString());
        ++measured;
        // Same size as the label on screen but at weight 400, so that the weight is the one thing
        // that can make the widths differ.
        const QFont plain = Theme::font(label->property("font").value<QFont>().pixelSize(), 400);
        const qreal plainWidth = QFontMetricsF(plain).horizontalAdvance(text);
        const qreal drawn = label->property("contentWidth").toReal();
        ASSERT_GT(plainWidth, 0);
        // If the words measure 100 in the regular face, a bold entry must be wider than 104 and a
        // regular one between 98.5 and 101.5. The gap between the two ranges keeps rounding from
        // passing for a change of weight.
        if (bold.contains(text))
            EXPECT_GT(drawn, plainWidth * 1.04) << "the current entry is bold";
        else
            EXPECT_NEAR(drawn, plainWidth, plainWidth * 0.015) << "another entry is regular";
    }
    // Two bold and four regular entries make six. Without this count the test would pass when no
    // label was found, since the loop would have compared nothing.
    EXPECT_EQ(measured, bold.size() + regular.size());
}

// A closed sheet gives the keys back: to the player after a click (so Escape then goes on to
// hide the controls and leave full screen), to the bar's button when the keys opened it.
TEST_F(PlayerViewTest, AClosedTracksSheetGivesTheKeysBack)
{
    ASSERT_TRUE(load({"vod: true"}));
    harness->play();
    fullscreen();
    scene.click(item("tracksButton"));
    ASSERT_TRUE(pumpUntil([&] { return controls()->tracksSheetOpen(); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !controls()->tracksSheetOpen(); }));
    EXPECT_EQ(scene.focusName(), QStringLiteral("player"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(controls()->controlsShown()) << "the second Escape hides the controls";
    press(Qt::Key_Escape);
    EXPECT_TRUE(pumpUntil([&] { return !controls()->fullscreen(); })) << "the third leaves full screen";

    ASSERT_TRUE(load({"vod: true"}));
    harness->play();
    // The same button is reached by focus and Enter this time instead of a click, and that is what
    // decides where the focus goes when the sheet closes.
    item("tracksButton")->forceActiveFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return controls()->tracksSheetOpen(); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !controls()->tracksSheetOpen(); }));
    EXPECT_EQ(scene.focusName(), QStringLiteral("tracksButton"));
}

TEST_F(PlayerViewTest, ArrowsMoveAmongTheControlsAndHiddenControlsGiveTheFocusBack)
{
    ASSERT_TRUE(load());
    harness->play();
    item("playButton")->forceActiveFocus();
    press(Qt::Key_Right);
    EXPECT_EQ(scene.focusName(), QStringLiteral("nextChannelButton"));
    // The first Left goes back from next to play, the second from play to previous, so the three
    // buttons stand in that order around play.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(scene.focusName(), QStringLiteral("previousChannelButton"));
    // The controls hide while one of them has the focus: the player takes it back.
    harness->scheduler.advance(std::chrono::seconds(3));
    EXPECT_TRUE(pumpUntil([&] { return scene.focusName() == QLatin1String("player"); }));
    // Either the button or the column around it being disabled is enough to keep the focus from
    // going back to a hidden control.
    EXPECT_FALSE(item("previousChannelButton")->isEnabled() && item("controlsColumn")->isEnabled());
}

// Enter on the star is the star's own key: it toggles the favourite, and the controls stay up
// for another full period as after any use of them.
TEST_F(PlayerViewTest, EnterOnAButtonKeepsTheControlsUp)
{
    ASSERT_TRUE(load());
    QSignalSpy toggled(view(), SIGNAL(favouriteToggled()));
    harness->play();
    item("favouriteButton")->forceActiveFocus();
    // Two seconds, Enter, then two more: four in all, past the three after which idle controls
    // hide. They are still up at the end because Enter started the period again.
    harness->scheduler.advance(std::chrono::seconds(2));
    press(Qt::Key_Return);
    EXPECT_EQ(toggled.size(), 1);
    harness->scheduler.advance(std::chrono::seconds(2));
    EXPECT_TRUE(controller()->controlsVisible());
    EXPECT_EQ(scene.focusName(), QStringLiteral("favouriteButton"));
}

// The ring belongs to the player item alone. The focus on a button inside it takes the ring away,
// and in full screen it isn't drawn even though the player was focused just before.
TEST_F(PlayerViewTest, FocusRingOnlyAroundTheEmbeddedPlayerItself)
{
    ASSERT_TRUE(load());
    harness->play();
    EXPECT_FALSE(shown("focusRing"));
    item("player")->forceActiveFocus();
    EXPECT_TRUE(pumpUntil([&] { return shown("focusRing"); }));
    item("playButton")->forceActiveFocus();
    EXPECT_TRUE(pumpUntil([&] { return !shown("focusRing"); }));
    item("player")->forceActiveFocus();
    fullscreen();
    EXPECT_FALSE(shown("focusRing"));
}

TEST_F(PlayerViewTest, SeekBarTakesFocusOnceTheDurationIsKnownAndSeeksByTen)
{
    ASSERT_TRUE(load({"vod: true"}));
    harness->play(30'000'000);
    scene.settle();
    // The position is known here but the length isn't, so there is nothing to seek within and the
    // bar is no tab stop. Reporting 100 seconds makes it one, and the length reads 01:40.
    EXPECT_FALSE(item("seekBar")->activeFocusOnTab());
    fake()->reportDuration(100'000'000);
    scene.settle();
    ASSERT_TRUE(item("seekBar")->activeFocusOnTab());
    EXPECT_EQ(text("durationText"), QStringLiteral("01:40"));
    EXPECT_EQ(text("positionText"), QStringLiteral("00:30"));
    item("seekBar")->forceActiveFocus();
    fake()->log.clear();
    press(Qt::Key_Left);
    // Sent as an auto-repeat, which must count as a step like a first press. No position has been
    // reported since the Left, so the step starts from the 20 it aimed at; from the reported 30 it
    // would have asked for 40.
    press(Qt::Key_Right, {}, true);
    // Back ten, then forward ten from there: steps before the next report add up.
    EXPECT_EQ(fake()->logged(QStringLiteral("seek")), (QStringList{"seek 20000000", "seek 30000000"}));
    EXPECT_EQ(scene.focusName(), QStringLiteral("seekBar"));
}

// A film played on with its controls hidden: once they come up again, with no position report
// after, the seek bar reads where the film is (an ended film's end).
TEST_F(PlayerViewTest, SeekBarReadsThePositionReportedWhileTheControlsWereHidden)
{
    struct Case {
        const char *name;
        bool ends;
        const char *position;
        double value;
    };
    for (const Case c : {Case{"the pointer moves", false, "01:31", 91.0 / 92.0}, Case{"the film ends", true, "01:32", 1.0}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load({"vod: true"}));
        fake()->reportDuration(92'000'000);
        harness->play(30'000'000);
        scene.settle();
        EXPECT_EQ(text("positionText"), QStringLiteral("00:30"));
        harness->scheduler.advance(std::chrono::seconds(3));
        ASSERT_TRUE(pumpUntil([&] { return item("controlsColumn")->property("opacity").toDouble() == 0.0; }));
        // Steps of 0.4 seconds from 30.5 end exactly on 91.7. That reads 01:31, and the slider's
        // value is taken from whole seconds too: 91 / 92. An ended film gives 92 / 92, which is 1.
        for (qint64 at = 30'500'000; at <= 91'700'000; at += 400'000)
            fake()->reportPosition(at);
        scene.settle();
        if (c.ends) {
            // The end arrives as two reports, first that playing has stopped, then that the film
            // is complete. The controls come up with it, with no pointer or key involved.
            fake()->reportPlaying(false);
            fake()->reportCompleted(true);
        } else {
            QTest::mouseMove(scene.window, item("playerContent")->mapToScene(QPointF(item("playerContent")->width() / 2,
                                                                                  item("playerContent")->height() / 2)).toPoint());
        }
        ASSERT_TRUE(pumpUntil([&] { return item("controlsColumn")->property("opacity").toDouble() == 1.0; }));
        EXPECT_EQ(text("positionText").toStdString(), c.position);
        EXPECT_DOUBLE_EQ(item("seekSlider")->property("value").toDouble(), c.value);
    }
}

// A film played to its end as libmpv tells it: its last frame at 89.96 s of 90 s, then the end
// of the file. The bar reads "01:30 / 01:30" with the knob at its end, whether the controls were
// up through the end or come up with it.
TEST_F(PlayerViewTest, SeekBarOfAnEndedFilmReadsItsLength)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "controls hidden at the end" : "controls up through the end");
        ASSERT_TRUE(load({"vod: true"}));
        fake()->reportDuration(90'000'000);
        harness->play(80'000'000);
        // A pointer held over the controls keeps them up, so the same three seconds hide them in
        // one round and leave them in the other.
        controller()->setPointerOverControls(!hidden);
        harness->scheduler.advance(std::chrono::seconds(3));
        scene.settle();
        ASSERT_TRUE(pumpUntil([&] {
            return item("controlsColumn")->property("opacity").toDouble() == (hidden ? 0.0 : 1.0);
        }));
        // One report every 40 milliseconds, with the scheduler moved as much, so timers see time
        // pass along with the film. The last lands on 89.96 seconds, which cut to whole seconds
        // would read 01:29; the end of the film must bring it to 01:30.
        for (qint64 at = 80'040'000; at <= 89'960'000; at += 40'000) {
            harness->scheduler.advance(std::chrono::milliseconds(40));
            fake()->reportPosition(at);
        }
        scene.settle();
        fake()->reportPlaying(false);
        fake()->reportCompleted(true);
        ASSERT_TRUE(pumpUntil([&] { return item("controlsColumn")->property("opacity").toDouble() == 1.0; }));
        EXPECT_EQ((text("positionText") + QStringLiteral(" / ") + text("durationText")).toStdString(), "01:30 / 01:30");
        QQuickItem *slider = item("seekSlider");
        EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 1.0);
        // The value alone could be right with the knob drawn elsewhere, so the place where it is
        // drawn is checked as well.
        EXPECT_DOUBLE_EQ(slider->property("visualPosition").toDouble(), 1.0);
    }
}

// A click on the seek bar's track, and a drag along it, seek to where the pointer was let go.
TEST_F(PlayerViewTest, SeekBarClickAndDragSeekWhereReleased)
{
    struct Case {
        const char *name;
        double pressAt;
        double releaseAt;
        const char *seek;
    };
    for (const Case c : {Case{"click", 0.75, 0.75, "seek 75000000"}, Case{"drag", 0.2, 0.9, "seek 90000000"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load({"vod: true"}));
        fake()->reportDuration(100'000'000);
        harness->play(30'000'000);
        scene.settle();
        QQuickItem *slider = item("seekSlider");
        ASSERT_TRUE(slider && slider->isVisible());
        // The track runs between the slider's paddings.
        const auto at = [&](double fraction) {
            // Seven pixels come off each end, fourteen in all, so that fractions 0 and 1 fall
            // within the paddings. With a left padding of 10 and 414 available, 0.75 gives 17 +
            // 300 = 317.
            const qreal left = slider->property("leftPadding").toReal() + 7;
            const qreal track = slider->property("availableWidth").toReal() - 14;
            return slider->mapToScene(QPointF(left + track * fraction, slider->height() / 2)).toPoint();
        };
        fake()->log.clear();
        QTest::mousePress(scene.window, Qt::LeftButton, {}, at(c.pressAt));
        // Four moves lead from press to release. The drag passes 0.375, 0.55 and 0.725 before 0.9;
        // for the click all four stay on the same point.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(scene.window, at(c.pressAt + (c.releaseAt - c.pressAt) * step / 4));
        QTest::mouseRelease(scene.window, Qt::LeftButton, {}, at(c.releaseAt));
        scene.settle();
        const QStringList seeks = fake()->logged(QStringLiteral("seek"));
        // Exactly one seek, so the moves along the way must send none: the release alone decides
        // where the film goes.
        ASSERT_EQ(seeks.size(), 1) << seeks.join(", ").toStdString();
        // Within a second of the aim (pixels round).
        const qint64 micros = seeks[0].section(' ', 1).toLongLong();
        EXPECT_NEAR(double(micros), QString::fromLatin1(c.seek).section(' ', 1).toDouble(), 1'000'000.0) << seeks[0].toStdString();
    }
}

TEST_F(PlayerViewTest, DoubleClickOpensFullscreenAndAClickClosesThePanel)
{
    ASSERT_TRUE(load());
    harness->play();
    // A hundred pixels below the top of the player and halfway across is on the picture, away from
    // the buttons along the bottom.
    const QPoint middle = view()->mapToScene(QPointF(view()->width() / 2, 100)).toPoint();
    QTest::mouseDClick(scene.window, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(pumpUntil([&] { return controls()->fullscreen(); }));
    // Opened through the controller rather than by key, since it is the closing that is tested.
    // The click then has to close the panel and nothing more: full screen must still be on
    // afterwards.
    controller()->setChannelPanelOpen(true);
    scene.settle();
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, QPoint(700, 200));
    EXPECT_TRUE(pumpUntil([&] { return !controller()->channelPanelOpen(); }));
    EXPECT_TRUE(controls()->fullscreen());
}

} // namespace
} // namespace telvora::test
