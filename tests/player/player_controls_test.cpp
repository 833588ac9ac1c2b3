// The player screen's rules over a controller and the fake player: the key table, zapping,
// full screen, the back rule, the speed boost, the sheet's sections and the focus geometry.

#include "controller_harness.h"
#include "player/player_controls.h"
#include "shell/navigation/app_routes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// A controls object over a started controller; every observable effect goes into `seen`.
struct ControlsFixture {
    // Builds playback that is already under way: position 50,000,000 of 100,000,000, channel index
    // 2 of 5, embedded. The middle values leave room both ways, so a seek or zap in either
    // direction gives a result that differs from a clamped or wrapped one.
    explicit ControlsFixture(bool vod, PlayerDeviceFlags flags = {}) : h(flags)
    {
        controls.setController(h.controller.get());
        controls.setChannelCount(5);
        controls.setCurrentChannelIndex(2);
        controls.setAvailableWidth(800);
        h.controller->start(vod ? h.film(QStringLiteral("Film"), QStringLiteral("http://vod.example/f.mkv"))
                                : ControllerHarness::live());
        h.fake->reportDuration(100'000'000);
        h.play(50'000'000);
        // The log is emptied and the signals are connected only after start-up, so nothing the
        // setup itself causes can appear among the effects of the step under test.
        h.fake->log.clear();
        QObject::connect(&controls, &PlayerControls::channelSelected, [this](int i) { seen << QStringLiteral("channel %1").arg(i); });
        QObject::connect(&controls, &PlayerControls::nextEpisode, [this] { seen << QStringLiteral("next episode"); });
        QObject::connect(&controls, &PlayerControls::previousEpisode, [this] { seen << QStringLiteral("previous episode"); });
        QObject::connect(&controls, &PlayerControls::focusPlayButtonRequested, [this] { seen << QStringLiteral("focus play"); });
        QObject::connect(&controls, &PlayerControls::focusPlayerRequested, [this] { seen << QStringLiteral("focus player"); });
        QObject::connect(&controls, &PlayerControls::fullscreenEntered, [this] { seen << QStringLiteral("enter fullscreen"); });
        QObject::connect(&controls, &PlayerControls::fullscreenLeft, [this] { seen << QStringLiteral("leave fullscreen"); });
    }

    // What the player and the page saw, in order.
    QStringList effects()
    {
        // The result is grouped, not strictly chronological: player commands first, then signals
        // in emission order, then the panel's change, then the controls' change. An expected list
        // must follow that grouping even if, say, the panel closed before a signal was emitted.
        QStringList all;
        // Only play, pause and seek entries are kept, so other commands the player receives do not
        // have to be listed in the key table.
        for (const QString &entry : std::as_const(h.fake->log))
            if (entry == QLatin1String("play") || entry == QLatin1String("pause") || entry.startsWith(QLatin1String("seek")))
                all << entry;
        all << seen;
        // Compares against the last snapshot, so only a net change is reported: a panel that
        // opened and closed again within one step leaves no entry.
        if (h.controller->channelPanelOpen() != panelWas)
            all << (h.controller->channelPanelOpen() ? QStringLiteral("panel opened") : QStringLiteral("panel closed"));
        if (h.controller->controlsVisible() != controlsWere)
            all << (h.controller->controlsVisible() ? QStringLiteral("controls shown") : QStringLiteral("controls hidden"));
        return all;
    }

    // Sets the baseline for effects(). Call it after all preparation and directly before the
    // action; otherwise the preparation's own changes, such as entering full screen, count as
    // effects.
    void snapshot()
    {
        panelWas = h.controller->channelPanelOpen();
        controlsWere = h.controller->controlsVisible();
        h.fake->log.clear();
        seen.clear();
    }

    // Declared before `controls`, so it is destroyed after it: the controls hold a plain pointer
    // to the controller owned here.
    ControllerHarness h;
    PlayerControls controls;
    QStringList seen;
    // These two hold the state at the last snapshot(); the initial values only matter to a test
    // that calls effects() without one.
    bool panelWas = false;
    bool controlsWere = true;
};

// Film and episode both start the film stream; an episode differs only in the episode properties
// the test sets on the controls.
enum class Kind { live, film, episode };
// Tells handleKey whether a control inside the player has the focus (`control`) or the player
// itself (`node`), which decides for instance whether Space toggles playback or is passed on.
enum class Where { node, control };

// One row of the key table: the key event, the state it arrives in, and what must come out. The
// rows are filled by position, so a new field has to be added to each of them in the same place.
struct KeyCase {
    const char *name;
    int key;
    bool repeat;
    Kind kind;
    bool fullscreen;
    bool panelOpen;
    Where focus;
    bool playing;
    bool controlsVisible;
    bool moves; // a horizontal move finds a control
    QStringList effects;
    // The expected answer of handleKey: true means the key is consumed, even when it has no
    // effect; false means it is passed on to whoever comes next.
    bool handled;
};

class PlayerKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PlayerKeyTable, ActsAndAnswers)
{
    const KeyCase &c = GetParam();
    ControlsFixture f(c.kind != Kind::live);
    f.controls.setIsEpisode(c.kind == Kind::episode);
    // Set by name through Qt's property system. A misspelt name would not fail to compile: QObject
    // would quietly create a dynamic property and the episode rows would run without their
    // neighbours.
    f.controls.setProperty("hasNextEpisode", c.kind == Kind::episode);
    f.controls.setProperty("hasPreviousEpisode", c.kind == Kind::episode);
    // The fixture starts embedded, so a single toggle is enough to be in full screen.
    if (c.fullscreen)
        f.controls.toggleFullscreen();
    f.h.controller->setChannelPanelOpen(c.panelOpen);
    if (!c.playing)
        f.h.fake->reportPlaying(false);
    // Hiding comes after the full screen, panel and play state steps, so whatever those do to
    // visibility cannot undo the hidden state that a row asks for.
    if (!c.controlsVisible)
        f.h.controller->hideControls();
    // Stands in for the page's focus search: it ignores the direction and simply answers whether a
    // neighbour was found, so the table needs no real layout.
    f.controls.setFocusMover([&](bool) { return c.moves; });
    // Must stay between the setup and the key, because toggling full screen above has already
    // recorded "enter fullscreen".
    f.snapshot();
    const bool handled = f.controls.handleKey(c.key, 0, c.repeat, c.focus == Where::control);
    EXPECT_EQ(f.effects(), c.effects);
    EXPECT_EQ(handled, c.handled);
}

using L = QStringList;
// Names for the bare booleans, so that a row can be read in field order: repeat, kind, full
// screen, panel, focus, playing, controls visible, moves. `on` and `off` serve both the playing
// and the visible column.
constexpr bool rep = true, down = false, fs = true, embedded = false, open = true, closed = false, on = true, off = false;
constexpr Where node = Where::node, control = Where::control;

// Numbers follow from the fixture. The media keys seek by 30,000,000 (50,000,000 becomes
// 80,000,000 or 20,000,000) and the arrows by 10,000,000 (60,000,000 or 40,000,000). Channel down
// goes from index 2 to 3, up to 1. Held keys differ on purpose: a held Channel Down does not zap
// again, while a held Down arrow in full screen zaps on each repeat. Escape in full screen closes
// an open panel, else hides visible controls while playing, else leaves full screen.
INSTANTIATE_TEST_SUITE_P(
    Keys, PlayerKeyTable,
    ::testing::Values(
        // Media keys, whatever has the focus, full screen or not.
        KeyCase{"PlayPauseToggles", Qt::Key_MediaTogglePlayPause, down, Kind::live, embedded, closed, control, on, on, false, L{"pause"}, true},
        KeyCase{"PlayPauseRepeatIsConsumed", Qt::Key_MediaTogglePlayPause, rep, Kind::film, fs, closed, node, on, on, false, L{}, true},
        KeyCase{"PlayWhilePlayingOnlyShows", Qt::Key_MediaPlay, down, Kind::film, embedded, closed, node, on, off, false, L{"controls shown"}, true},
        KeyCase{"PlayWhilePaused", Qt::Key_MediaPlay, rep, Kind::film, embedded, closed, node, off, on, false, L{"play"}, true},
        KeyCase{"StopPauses", Qt::Key_MediaStop, down, Kind::live, fs, closed, node, on, on, false, L{"pause"}, true},
        KeyCase{"FastForwardRepeats", Qt::Key_AudioForward, rep, Kind::film, embedded, closed, node, on, on, false, L{"seek 80000000"}, true},
        KeyCase{"RewindOnFilm", Qt::Key_AudioRewind, down, Kind::film, fs, closed, node, on, on, false, L{"seek 20000000"}, true},
        KeyCase{"FastForwardOnLivePassesOn", Qt::Key_AudioForward, down, Kind::live, embedded, closed, node, on, on, false, L{}, false},
        KeyCase{"ChannelDownNextEpisode", Qt::Key_ChannelDown, down, Kind::episode, embedded, closed, node, on, on, false, L{"next episode"}, true},
        KeyCase{"ChannelUpOnFilmIsConsumed", Qt::Key_ChannelUp, down, Kind::film, embedded, closed, node, on, on, false, L{}, true},
        KeyCase{"TrackPreviousEpisode", Qt::Key_MediaPrevious, down, Kind::episode, fs, closed, control, on, on, false, L{"previous episode"}, true},
        KeyCase{"ChannelDownZapsOnce", Qt::Key_ChannelDown, down, Kind::live, embedded, closed, node, on, on, false, L{"channel 3"}, true},
        KeyCase{"ChannelDownRepeatConsumed", Qt::Key_ChannelDown, rep, Kind::live, fs, closed, node, on, on, false, L{}, true},
        KeyCase{"ChannelUpZapsBack", Qt::Key_ChannelUp, down, Kind::live, fs, open, node, on, on, false, L{"channel 1"}, true},
        // The channel panel.
        KeyCase{"EscapeClosesPanel", Qt::Key_Escape, down, Kind::live, fs, open, control, on, on, false, L{"focus player", "panel closed"}, true},
        KeyCase{"RightClosesPanel", Qt::Key_Right, down, Kind::live, fs, open, control, on, on, false, L{"focus player", "panel closed"}, true},
        KeyCase{"PanelTakesDown", Qt::Key_Down, down, Kind::live, fs, open, control, on, on, false, L{}, false},
        KeyCase{"PanelTakesLeft", Qt::Key_Left, down, Kind::live, fs, open, control, on, on, false, L{}, false},
        // Sideways among the controls.
        KeyCase{"RightMovesAmongControls", Qt::Key_Right, rep, Kind::film, embedded, closed, control, on, on, true, L{}, true},
        KeyCase{"NoMoveEmbeddedPassesOn", Qt::Key_Left, down, Kind::live, embedded, closed, control, on, on, false, L{}, false},
        KeyCase{"NoMoveInFullscreenIsHandled", Qt::Key_Left, down, Kind::film, fs, closed, control, on, on, false, L{}, true},
        // Outside full screen.
        KeyCase{"EnterOnPlayerAsksFullscreen", Qt::Key_Return, down, Kind::live, embedded, closed, node, on, on, false, L{"enter fullscreen"}, true},
        KeyCase{"KeypadEnterOnPlayer", Qt::Key_Enter, down, Kind::film, embedded, closed, node, on, on, false, L{"enter fullscreen"}, true},
        KeyCase{"EnterRepeatConsumed", Qt::Key_Return, rep, Kind::live, embedded, closed, node, on, on, false, L{}, true},
        KeyCase{"EnterOnControlShowsAndPasses", Qt::Key_Return, down, Kind::live, embedded, closed, control, on, off, false, L{"controls shown"}, false},
        KeyCase{"SpaceEmbeddedPassesOn", Qt::Key_Space, down, Kind::film, embedded, closed, node, on, on, false, L{}, false},
        // Full screen.
        KeyCase{"EscapeHidesWhilePlaying", Qt::Key_Escape, down, Kind::live, fs, closed, node, on, on, false, L{"focus player", "controls hidden"}, true},
        KeyCase{"EscapeLeavesWhilePaused", Qt::Key_Escape, down, Kind::film, fs, closed, control, off, on, false, L{"leave fullscreen"}, true},
        KeyCase{"EscapeLeavesOnceHidden", Qt::Key_Escape, down, Kind::live, fs, closed, node, on, off, false, L{"leave fullscreen"}, true},
        KeyCase{"SpaceOnControlPassesOn", Qt::Key_Space, down, Kind::film, fs, closed, control, on, on, false, L{}, false},
        KeyCase{"SpaceToggles", Qt::Key_Space, down, Kind::film, fs, closed, node, on, off, false, L{"pause", "controls shown"}, true},
        KeyCase{"LeftSeeksBackOnFilm", Qt::Key_Left, rep, Kind::film, fs, closed, node, on, off, false, L{"seek 40000000", "controls shown"}, true},
        KeyCase{"LeftOpensPanelOnLive", Qt::Key_Left, down, Kind::live, fs, closed, node, on, off, false, L{"panel opened"}, true},
        KeyCase{"LeftRepeatOnLiveConsumed", Qt::Key_Left, rep, Kind::live, fs, closed, node, on, off, false, L{}, true},
        KeyCase{"RightSeeksOnFilm", Qt::Key_Right, down, Kind::episode, fs, closed, node, on, off, false, L{"seek 60000000", "controls shown"}, true},
        KeyCase{"DownZapsPerRepeat", Qt::Key_Down, rep, Kind::live, fs, closed, node, on, off, false, L{"channel 3", "controls shown"}, true},
        KeyCase{"UpZapsBack", Qt::Key_Up, down, Kind::live, fs, closed, node, on, off, false, L{"channel 1", "controls shown"}, true},
        KeyCase{"RightOnLiveFocusesPlay", Qt::Key_Right, down, Kind::live, fs, closed, node, on, off, false, L{"focus play", "controls shown"}, true},
        KeyCase{"DownOnFilmFocusesPlay", Qt::Key_Down, down, Kind::film, fs, closed, node, on, off, false, L{"focus play", "controls shown"}, true},
        KeyCase{"SelectFocusesPlay", Qt::Key_Select, down, Kind::live, fs, closed, node, on, off, false, L{"focus play", "controls shown"}, true},
        KeyCase{"OtherKeyPassesOn", Qt::Key_A, down, Kind::live, fs, closed, node, on, off, false, L{}, false}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(PlayerControls, ZappingWrapsAndNeedsTheChannelInAListOfTwo)
{
    struct Case {
        int count;
        int current;
        int step;
        std::optional<int> selected;
    };
    // Both ends wrap: in a list of 3, index 2 plus 1 gives 0 and index 0 minus 1 gives 2. The last
    // three cases select nothing: a list of one, an index of -1, and index 4 in a list of 4, which
    // is one past the end.
    for (const Case c : {Case{3, 2, 1, 0}, Case{3, 0, -1, 2}, Case{3, 1, 1, 2}, Case{1, 0, 1, std::nullopt},
                         Case{4, -1, 1, std::nullopt}, Case{4, 4, -1, std::nullopt}}) {
        ControlsFixture f(false);
        f.controls.setChannelCount(c.count);
        f.controls.setCurrentChannelIndex(c.current);
        QSignalSpy spy(&f.controls, &PlayerControls::channelSelected);
        f.controls.zapBy(c.step);
        EXPECT_EQ(f.controls.canSwitchChannel(), c.selected.has_value()) << c.count << " " << c.current;
        // ASSERT rather than EXPECT, because the next check reads the first recorded signal and
        // must not run when there is none.
        ASSERT_EQ(spy.size(), c.selected ? 1 : 0) << c.count << " " << c.current;
        if (c.selected)
            EXPECT_EQ(spy[0][0].toInt(), *c.selected);
    }
}

TEST(PlayerControls, FilmLeavingFullscreenClosesThePanelPausesThenTellsThePage)
{
    for (const bool vod : {true, false}) {
        ControlsFixture f(vod);
        QStringList order;
        // The state is read inside the handler, since the point is what already holds at the
        // moment the page is told; checking after the toggle would not reveal a wrong order.
        QObject::connect(&f.controls, &PlayerControls::exitedFullscreen, [&] {
            order << f.h.fake->logged(QStringLiteral("command"));
            order << (f.h.controller->channelPanelOpen() ? QStringLiteral("panel open") : QStringLiteral("panel closed"));
            order << (f.controls.fullscreen() ? QStringLiteral("fullscreen") : QStringLiteral("embedded"));
        });
        f.controls.toggleFullscreen();
        // Opened so that the handler can tell that leaving closed it; with the panel shut from the
        // start, "panel closed" would prove nothing.
        f.h.controller->setChannelPanelOpen(true);
        // Drops the commands of entering full screen, leaving only those sent on the way out.
        f.h.fake->log.clear();
        f.controls.toggleFullscreen();
        // Only a film is paused on leaving full screen; a live channel keeps playing, so no
        // command is expected there.
        const QStringList expected = vod ? QStringList{"command set pause yes", "panel closed", "embedded"}
                                         : QStringList{"panel closed", "embedded"};
        EXPECT_EQ(order, expected) << vod;
    }
}

TEST(PlayerControls, BackInFullscreenClosesThePanelThenHidesThenProceeds)
{
    ControlsFixture f(false);
    EXPECT_TRUE(f.controls.backAllowed()); // embedded: always
    f.controls.toggleFullscreen();
    f.h.controller->setChannelPanelOpen(true);
    // backAllowed() is not a plain query: each refusal performs one step of the way back. Calling
    // it an extra time, for example in a log statement, would use up a step.
    EXPECT_FALSE(f.controls.backAllowed());
    EXPECT_FALSE(f.h.controller->channelPanelOpen());
    // The first refusal closes just the panel. The controls must still be up, or the second
    // refusal would have nothing left to hide.
    EXPECT_TRUE(f.h.controller->controlsVisible());
    EXPECT_FALSE(f.controls.backAllowed());
    EXPECT_FALSE(f.h.controller->controlsVisible());
    EXPECT_TRUE(f.controls.backAllowed());
}

// A pop aimed at the player's page (its back button, the page's Escape, the window's close)
// meets the back rule while the player is in full screen; a page whose player went pops freely.
TEST(PlayerControls, APopOfThePlayersPageMeetsTheBackRule)
{
    ControlsFixture f(false);
    Navigator navigator{std::make_shared<AppRouteTable>()};
    navigator.start(routes::categories);
    // Pushes a fresh page over the start screen, taking the depth from 1 to 2, and returns its
    // route for the controls to guard.
    const auto page = [&] { return navigator.pushRoute(RouteSpec{.screen = AppRouteTable::placeholderScreen()}); };
    f.controls.setRoute(page());
    EXPECT_TRUE(navigator.maybePop()) << "embedded: the page closes";
    // The earlier page has been popped, so the controls are handed the route of the new one before
    // full screen makes the back rule matter.
    f.controls.setRoute(page());
    f.controls.toggleFullscreen();
    f.h.controller->setChannelPanelOpen(true);
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_FALSE(f.h.controller->channelPanelOpen()) << "first the panel closes";
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_FALSE(f.h.controller->controlsVisible()) << "then the controls hide";
    // Two refused pops have left the page on the stack; the third one, with panel and controls
    // gone, removes it.
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(navigator.depth(), 1);

    // A page with a guard of its own (the home frame's): the player's rule comes first and
    // leaves the page's in place.
    Route *another = page();
    // The page's guard refuses its first question and agrees to the second, so the counter tells
    // both whether it was consulted and what it answered.
    int asked = 0;
    another->setPopGuard([&asked] { return ++asked > 1; });
    f.controls.setRoute(another);
    // Popping the previous page did not leave full screen, so the back rule applies to the new
    // route without another toggle.
    ASSERT_TRUE(f.controls.fullscreen());
    // The controls were hidden by the pops above. Unless they are shown again the player has
    // nothing to refuse, and the page's guard would be asked straight away.
    f.h.controller->showControls();
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_EQ(asked, 0) << "the player kept the page";
    // Disposing takes away the player's rule only. The two pops that follow reach the page's
    // guard: refused with asked at 1, allowed with asked at 2.
    f.controls.dispose();
    EXPECT_TRUE(another->blocksPop()) << "the page's own guard stays";
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(navigator.depth(), 1);
}

// A key a control inside the player takes itself (Enter on a button) still counts as using the
// controls: they stay for another full period, embedded and in full screen; Escape in full
// screen and a key for the open panel do not.
TEST(PlayerControls, AKeyForAControlKeepsTheControlsUp)
{
    struct Case {
        const char *name;
        int key;
        bool fullscreen;
        bool panel;
        bool shownAfter4s;
        bool shownAfter5s;
    };
    // The controls hide 3 s after they were last used. The key comes at 2 s, so without a restart
    // they are gone at the 4 s check; with one they last until 5 s and are gone at the second
    // check, made at 5.5 s. With the panel open they stay up at both checks, key or no key.
    for (const Case c : {Case{"Enter embedded", Qt::Key_Return, false, false, true, false},
                         Case{"Space embedded", Qt::Key_Space, false, false, true, false},
                         Case{"Enter in full screen", Qt::Key_Return, true, false, true, false},
                         Case{"Escape in full screen", Qt::Key_Escape, true, false, false, false},
                         Case{"Enter with the panel open", Qt::Key_Return, true, true, true, true}}) {
        ControlsFixture f(false);
        if (c.fullscreen)
            f.controls.toggleFullscreen();
        f.h.controller->showControls();
        f.h.controller->setChannelPanelOpen(c.panel);
        f.h.scheduler.advance(2s);
        // Only notes that the key was used. The control acts on it by itself, which is why full
        // screen must be unchanged at the end, even after Escape.
        f.controls.keyBeforeControl(c.key, 0, false);
        f.h.scheduler.advance(2s);
        EXPECT_EQ(f.h.controller->controlsVisible(), c.shownAfter4s) << c.name;
        f.h.scheduler.advance(1500ms);
        EXPECT_EQ(f.h.controller->controlsVisible(), c.shownAfter5s) << c.name;
        EXPECT_EQ(f.controls.fullscreen(), c.fullscreen) << c.name << ": nothing else happens";
    }
}

// Subtitles keep above the control bar while it is on screen, and go back down when it hides.
TEST(PlayerControls, SubtitlesKeepAboveTheShownBar)
{
    ControlsFixture f(true);
    f.controls.setSubtitleLift(0.255); // the bar covers the lowest quarter and a bit
    // The lift is a fraction of the height: 100 minus 25.5 gives 74.5, which is passed on as 74.
    // It is applied at once because the controls are already visible.
    EXPECT_EQ(f.h.fake->logged(QStringLiteral("set sub-pos")), QStringList{"set sub-pos=74"});
    f.h.controller->hideControls();
    f.h.controller->showControls();
    // Opening the panel sends the subtitles back to 100, the position used when no bar is in the
    // way, although the controls were shown just before.
    f.h.controller->setChannelPanelOpen(true);
    EXPECT_EQ(f.h.fake->logged(QStringLiteral("set sub-pos")),
              (QStringList{"set sub-pos=74", "set sub-pos=100", "set sub-pos=74", "set sub-pos=100"}));
}

TEST(PlayerControls, DoubleActivationWithinTheWindowAsksFullscreenOnce)
{
    struct Case {
        qint64 gapMicros;
        bool fullscreen;
    };
    // The window is 450,000 microseconds with its end excluded: 449,999 still makes a pair,
    // 450,000 does not. The times are passed in, so the test never waits.
    for (const Case c : {Case{400'000, true}, Case{449'999, true}, Case{450'000, false}, Case{460'000, false}}) {
        ControlsFixture f(false);
        // A first press has no partner and only stores its time.
        EXPECT_FALSE(f.controls.noteActivation(1'000'000));
        EXPECT_EQ(f.controls.noteActivation(1'000'000 + c.gapMicros), c.fullscreen) << c.gapMicros;
        EXPECT_EQ(f.controls.fullscreen(), c.fullscreen) << c.gapMicros;
        // A pair that asked does not count towards a third press.
        if (c.fullscreen)
            EXPECT_FALSE(f.controls.noteActivation(1'000'000 + 2 * c.gapMicros));
    }
}

TEST(PlayerControls, SpeedBoostPlaysAtTwiceAndShowsItsBadgeUntilReleased)
{
    ControlsFixture f(true);
    // A speed other than 1 is chosen so that releasing can be seen to restore the user's own
    // speed, not merely normal speed.
    f.h.controller->setSpeed(1.25);
    // Removes the entry that setting the speed has just logged, so the expected lists hold the
    // boost and the release alone.
    f.h.fake->log.clear();
    f.controls.longPressed(true);
    EXPECT_EQ(f.h.fake->logged(QStringLiteral("rate")), QStringList{"rate 2"});
    EXPECT_EQ(f.controls.feedbackText(), QStringLiteral("2\u00D7"));
    f.controls.longPressed(false);
    EXPECT_EQ(f.h.fake->logged(QStringLiteral("rate")), (QStringList{"rate 2", "rate 1.25"}));
    EXPECT_FALSE(f.controls.feedbackShown());

    // A feedback alone goes after 0.9 s.
    f.controls.showFeedback(QStringLiteral("fast-forward"), QStringLiteral("x"));
    // Stops one millisecond short of the limit, and the next step lands exactly on it, pinning the
    // duration from both sides.
    f.h.scheduler.advance(std::chrono::milliseconds(899));
    EXPECT_TRUE(f.controls.feedbackShown());
    f.h.scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(f.controls.feedbackShown());
}

TEST(PlayerControls, LiveLongPressDoesNotBoost)
{
    ControlsFixture f(false);
    f.controls.longPressed(true);
    EXPECT_TRUE(f.h.fake->logged(QStringLiteral("rate 2")).isEmpty());
}

// A page's state that builds the whole view: each item's reports go to the callback made with it.
class ItemsSource : public PlayerViewSource {
public:
    PlayerView playerView() override
    {
        PlayerView v;
        v.channel = {item, QStringLiteral("http://vod.example/") + item + QStringLiteral(".mkv")};
        VodPlayback vod;
        vod.item = item;
        // `built` is a copy of the item taken when the view is made. A report sent after show()
        // has changed `item` is therefore still filed under the item it belongs to.
        vod.onProgress = [this, built = item](qint64 p, qint64 d) { reports.push_back({built, p, d}); };
        v.vod = vod;
        return v;
    }
    void show(const QString &next)
    {
        // Changed before the signal, because a directly connected receiver may ask for the new
        // view while the signal is still being emitted.
        item = next;
        emit playerViewChanged();
    }
    QString item = QStringLiteral("first");
    std::vector<ProgressCall> reports;
};

TEST(PlayerControls, AViewSourceGivesEveryItemItsOwnLastReport)
{
    ControllerHarness h;
    // Declared before the controls so that it outlives them; they are given its bare address.
    ItemsSource source;
    PlayerControls controls;
    controls.setController(h.controller.get());
    controls.setSource(&source);
    // The inputs of the controls no longer choose what plays.
    controls.setProperty("channelUrl", QStringLiteral("http://vod.example/other.mkv"));
    controls.start();
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")).last(), QStringLiteral("open http://vod.example/first.mkv"));
    h.play(1'000'000);
    h.fake->reportDuration(100'000'000);
    h.scheduler.advance(5s);
    // Moves on after the 5 s have passed, so that the final report for "first" has to carry the
    // latest position, 4,000,000, and not one reported earlier.
    h.fake->reportPosition(4'000'000);

    source.show(QStringLiteral("second"));
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")).last(), QStringLiteral("open http://vod.example/second.mkv"));
    // Calling back() on an empty vector is undefined, so the test stops here if no report came.
    ASSERT_FALSE(source.reports.empty());
    // Switching items makes the old one report a last time, with its own position and duration,
    // even though the source already names the second item.
    EXPECT_EQ(source.reports.back(), (ProgressCall{QStringLiteral("first"), 4'000'000, 100'000'000}));
    const size_t before = source.reports.size();
    h.play(2'000'000);
    h.fake->reportDuration(90'000'000);
    h.fake->reportPosition(3'000'000);
    controls.dispose();
    // Exactly one report between the count above and here: the position changes of "second" send
    // none by themselves in this short span, and dispose() delivers the last one.
    ASSERT_EQ(source.reports.size(), before + 1);
    EXPECT_EQ(source.reports.back().item, QStringLiteral("second"));
}

// The page changes what plays by setting the inputs one after the other (as its bindings do):
// each new stream URL opens that stream at once, and the previous one is not opened again.
TEST(PlayerControls, EveryNewChannelOfThePageOpensItsOwnStream)
{
    ControllerHarness h;
    PlayerControls controls;
    controls.setController(h.controller.get());
    controls.setProperty("channelName", QStringLiteral("One"));
    controls.setProperty("channelUrl", QStringLiteral("http://tv.example/live/1.ts"));
    controls.start();
    QStringList expected{QStringLiteral("open http://tv.example/live/1.ts")};
    for (int n = 2; n <= 4; ++n) {
        // Odd numbers set the URL first and even ones the name first, so both orders are covered
        // by the three rounds.
        const QString url = QStringLiteral("http://tv.example/live/%1.ts").arg(n);
        // Either order of the two inputs.
        if (n % 2) {
            controls.setProperty("channelUrl", url);
            controls.setProperty("channelName", QStringLiteral("Channel %1").arg(n));
        } else {
            controls.setProperty("channelName", QStringLiteral("Channel %1").arg(n));
            controls.setProperty("channelUrl", url);
        }
        expected << QStringLiteral("open ") + url;
        // The whole history is compared, not just its last entry. Setting the name while the old
        // URL is still in place would show up here as a second opening of the old stream.
        EXPECT_EQ(h.fake->logged(QStringLiteral("open ")), expected) << n;
    }
    // A name alone changes nothing that plays.
    controls.setProperty("channelName", QStringLiteral("Renamed"));
    EXPECT_EQ(h.fake->logged(QStringLiteral("open ")), expected);
}

TEST(PlayerControls, SpeedFactorTexts)
{
    // Trailing zeros are dropped and no digit is lost: 2 has no decimal point, 1.5 has one digit
    // after it and 0.75 keeps two.
    const std::pair<double, const char *> cases[] = {
        {2, "2\u00D7"}, {1, "1\u00D7"}, {0.5, "0.5\u00D7"}, {0.75, "0.75\u00D7"}, {1.25, "1.25\u00D7"}, {1.5, "1.5\u00D7"}};
    for (const auto &[factor, text] : cases)
        EXPECT_EQ(formatSpeedFactor(factor), QString::fromUtf8(text)) << factor;
}

TEST(PlayerControls, PanelOffsetPutsTheCurrentRowThird)
{
    // Rows are 64 high and two stay above the current one: index 3 gives (3 - 2) * 64 = 64 and
    // index 9 gives 7 * 64 = 448. Up to index 2, and for -1 when there is no current row, the
    // offset stays 0.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 64}, {9, 448}};
    for (const auto &[index, offset] : cases)
        EXPECT_EQ(PlayerControls::panelOffsetFor(index), offset) << index;
}

TEST(PlayerControls, HorizontalNeighbourOverlapsAndIsNearest)
{
    // Spans 100 to 140 on both axes. Candidates that begin at 140 or end at 100 vertically merely
    // touch it, and touching does not count as overlap.
    const FocusCandidate focused{100, 100, 40, 40};
    struct Case {
        const char *name;
        QList<FocusCandidate> candidates;
        bool toRight;
        int winner;
    };
    // The winner is an index into the candidate list, or -1 when nothing qualifies. In the first
    // case the candidate at 150 beats the one at 200 although it comes later; at equal distance
    // the earlier one wins.
    const Case cases[] = {
        {"nearest right", {{200, 100, 40, 40}, {150, 100, 40, 40}}, true, 1},
        {"left only", {{200, 100, 40, 40}, {40, 110, 40, 40}}, false, 1},
        {"no vertical overlap", {{200, 140, 40, 40}, {200, 20, 40, 80}}, true, -1},
        {"within a pixel is not a move", {{101, 100, 40, 40}}, true, -1},
        {"empty rectangle skipped", {{150, 100, 0, 40}, {300, 100, 40, 40}}, true, 1},
        {"tie keeps the first", {{200, 100, 40, 40}, {200, 120, 40, 40}}, true, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearestHorizontalCandidate(focused, c.candidates, c.toRight), c.winner) << c.name;
}

// ---- The tracks sheet

MediaTrack track(const QString &id, const QString &language = {}, int height = 0)
{
    MediaTrack t;
    t.id = id;
    t.language = language;
    t.height = height;
    return t;
}

QStringList sheetRows(const PlayerControls &controls)
{
    // Flattens each row to its kind, its text and " *" when marked, so that a whole sheet can be
    // compared as one list, order and mark included.
    QStringList rows;
    for (const TrackSheetRow &row : controls.trackEntries()) {
        QString text = row.kind + QLatin1Char(' ') + row.text;
        if (row.marked)
            text += QStringLiteral(" *");
        rows << text;
    }
    return rows;
}

TEST(PlayerControls, TracksSheetSectionsFollowTheTracks)
{
    struct Case {
        const char *name;
        bool vod;
        MediaTracks tracks;
        QStringList rows;
        int firstFocus;
    };
    MediaTracks single;
    // One video and one audio track offer no choice, so neither gets a section.
    single.video = {track("1", {}, 720)};
    single.audio = {track("1", "eng")};
    MediaTracks rich;
    rich.video = {track("1", {}, 720), track("2", {}, 1080), track("3", {}, 1080)};
    // The third video track is album art and must not appear as a quality; otherwise the expected
    // list would hold 1080p twice.
    rich.video[2].albumArt = true;
    rich.audio = {track("1", "fre"), track("2", "eng")};
    rich.subtitle = {track("1", "fre")};
    rich.currentAudio = QStringLiteral("2");
    // "no" means subtitles were switched off explicitly, which puts the mark on Off. The two sets
    // below leave this field alone instead.
    rich.currentSubtitle = QStringLiteral("no");
    // Subtitles left to the back-end: it showed none, or it chose a track by itself.
    MediaTracks subtitlesOnly = single;
    // A single subtitle track does get a section, unlike a single audio track, because Off is an
    // alternative to it.
    subtitlesOnly.subtitle = {track("3", "eng")};
    MediaTracks chosenByItself = single;
    chosenByItself.subtitle = {track("3", "eng"), track("4", "fre")};
    // Nothing was requested, but the back-end reports this track as selected, so the mark has to
    // follow it and not fall back to Off.
    chosenByItself.subtitle[1].selected = true;
    // Qualities run from the highest down, languages appear under their own names, and only films
    // get the speed section. The first focus is a row index that counts headings: 1 is the first
    // entry under the first heading, even when another entry is marked; with speeds alone it is 3,
    // the marked speed; -1 means nothing can take the focus.
    const Case cases[] = {
        {"live single track", false, single, {"text This stream has no other track."}, -1},
        {"film single track",
         true,
         single,
         {"heading Playback speed", "speed 0.5\u00D7", "speed 0.75\u00D7", "speed 1\u00D7 *", "speed 1.25\u00D7",
          "speed 1.5\u00D7", "speed 2\u00D7"},
         3},
        {"live with choices",
         false,
         rich,
         {"heading Quality", "entry Automatic *", "entry 1080p", "entry 720p", "heading Audio", "entry Automatic",
          "entry Français", "entry English *", "heading Subtitles", "entry Off *", "entry Français"},
         1},
        {"subtitles only", false, subtitlesOnly, {"heading Subtitles", "entry Off *", "entry English"}, 1},
        {"subtitles chosen by the back-end",
         true,
         chosenByItself,
         {"heading Subtitles", "entry Off", "entry English", "entry Français *", "heading Playback speed",
          "speed 0.5\u00D7", "speed 0.75\u00D7", "speed 1\u00D7 *", "speed 1.25\u00D7", "speed 1.5\u00D7",
          "speed 2\u00D7"},
         1},
    };
    for (const Case &c : cases) {
        ControlsFixture f(c.vod);
        f.h.fake->reportTracks(c.tracks);
        EXPECT_EQ(sheetRows(f.controls), c.rows) << c.name;
        EXPECT_EQ(f.controls.trackFirstFocus(), c.firstFocus) << c.name;
    }
}

TEST(PlayerControls, ClosingTheSheetShowsTheControlsForAnotherPeriod)
{
    ControlsFixture f(true);
    f.controls.openTracksSheet();
    // Far longer than the 3 s after which idle controls hide, so an open sheet is the only thing
    // keeping them up.
    f.h.scheduler.advance(std::chrono::seconds(10));
    EXPECT_TRUE(f.h.controller->controlsVisible()); // no auto-hide while it is open
    // The sheet takes the pointer off the bar, a report of playing comes: still no hiding.
    f.h.controller->setPointerOverControls(true);
    // Leaving the bar, like the resumed playback reported next, is a moment at which the hide
    // timer could start again; the open sheet has to win over both.
    f.h.controller->setPointerOverControls(false);
    f.h.fake->reportPlaying(false);
    f.h.fake->reportPlaying(true);
    f.h.scheduler.advance(std::chrono::seconds(10));
    EXPECT_TRUE(f.h.controller->controlsVisible());
    // The full period counts from this call, not from any earlier activity: still visible after
    // 2,999 ms, hidden at 3,000 ms. Whoever shows the sheet has to report its closing, or the
    // controls stay up.
    f.controls.tracksSheetClosed();
    f.h.scheduler.advance(std::chrono::milliseconds(2'999));
    EXPECT_TRUE(f.h.controller->controlsVisible());
    f.h.scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(f.h.controller->controlsVisible());
}

} // namespace
} // namespace telvora::test
