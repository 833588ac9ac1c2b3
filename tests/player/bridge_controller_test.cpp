// The controller and the screen's rules over the bridge player and a scripted native end:
// suspension of live playback while the player is covered, and the bridge's own full-screen
// page with the memory mode of television devices.

#include "base/clock.h"
#include "base/preferences.h"
#include "controller_harness.h"
#include "player/player_controls.h"
#include "player/player_memory_mode.h"
#include "bridge_fixture.h"
#include "shell/app.h"
#include "shell/navigation/navigator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

constexpr ImageCacheLimits kAppLimits{80 * 1024 * 1024, 300};

void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A player screen's rules over a controller whose bridge talks to the scripted end, with the
// root navigator of an app and a memory mode whose device class the test chooses.
struct BridgeScreen {
    explicit BridgeScreen(bool tv = false)
        : memoryMode(tv, {[this] { return limits; }, [this](const ImageCacheLimits &l) { limits = l; }, {}, {}})
    {
        App::install(&app);
        app.setNavigator(&navigator);
        navigator.start(QStringLiteral("/live"));
        PlayerServices s = bridgedServices(end, &clock, &scheduler, &prefs, &memoryMode, tv);
        s.trace = [this](const QString &name, const std::optional<QString> &) { traces << name; };
        controller = std::make_unique<PlayerController>(s);
        controls.setController(controller.get());
        controls.setAvailableWidth(800);
    }
    ~BridgeScreen()
    {
        controls.dispose();
        app.setNavigator(nullptr);
        App::install(nullptr);
    }

    void start(bool vod = false)
    {
        controls.setProperty("channelName", QStringLiteral("Channel 2"));
        controls.setProperty("channelUrl", QStringLiteral("http://tv.example/live/2.ts"));
        controls.setProperty("vod", vod);
        controls.start();
        drain();
    }
    // The native end plays a picture; the bridge is ready once the picture was waited for.
    void play()
    {
        end.sendEvent(kEvents7, playingPictureEvent());
        drain();
        scheduler.advance(3'000ms);
    }
    int opens() const { return int(end.methods(kPlayer7).count(QStringLiteral("open"))); }
    int stops() const { return int(end.methods(kPlayer7).count(QStringLiteral("stop"))); }

    App app;
    Navigator navigator{std::make_shared<AnyRoute>()};
    ScriptedNativeEnd end;
    ManualClock clock;
    ManualScheduler scheduler{&clock};
    MemoryPreferenceStore prefs;
    ImageCacheLimits limits = kAppLimits;
    PlayerMemoryMode memoryMode;
    QStringList traces;
    std::unique_ptr<PlayerController> controller;
    PlayerControls controls;
};

TEST(BridgeController, CoveredLivePlaybackStopsAndStartsAgainWhenShown)
{
    BridgeScreen s;
    s.start();
    s.play();
    ASSERT_TRUE(s.controller->ready());
    ASSERT_EQ(s.opens(), 1);

    s.controls.setActive(false);
    drain();
    EXPECT_TRUE(s.controller->suspended());
    EXPECT_EQ(s.stops(), 1);
    EXPECT_TRUE(s.traces.contains(QStringLiteral("player.suspend")));
    // Stopped on purpose: no watchdog, no reconnect, even when the end reports it stopped.
    s.end.sendEvent(kEvents7, QVariantMap{{"playing", false}, {"ended", true}});
    drain();
    s.scheduler.advance(60'000ms);
    EXPECT_FALSE(s.controller->reconnecting());
    EXPECT_EQ(s.controller->errorCode(), -1);
    EXPECT_EQ(s.opens(), 1);
    // Covered again before the restart's task ran: it stops again and never restarts.
    s.controls.setActive(true);
    s.controls.setActive(false);
    s.scheduler.runDue();
    drain();
    EXPECT_EQ(s.opens(), 1);
    EXPECT_EQ(s.stops(), 2);

    s.controls.setActive(true);
    EXPECT_FALSE(s.controller->suspended());
    EXPECT_EQ(s.opens(), 1) << "the restart runs in a task of its own";
    s.scheduler.runDue();
    drain();
    EXPECT_EQ(s.opens(), 2);
    EXPECT_FALSE(s.controller->ready());
    EXPECT_EQ(s.end.on(kPlayer7).last().arguments.toMap().value(QStringLiteral("url")).toString(),
              QStringLiteral("http://tv.example/live/2.ts"));
    s.play();
    EXPECT_TRUE(s.controller->ready());
    EXPECT_EQ(s.controller->retryCount(), 0);
}

TEST(BridgeController, OnlyBridgedLivePlaybackIsSuspended)
{
    // A film on the bridge plays on.
    BridgeScreen film;
    film.start(true);
    film.play();
    film.controls.setActive(false);
    film.scheduler.runDue();
    drain();
    EXPECT_FALSE(film.controller->suspended());
    EXPECT_EQ(film.stops(), 0);
    EXPECT_FALSE(film.traces.contains(QStringLiteral("player.suspend")));

    // libmpv plays on.
    ControllerHarness mpv;
    PlayerControls controls;
    controls.setController(mpv.controller.get());
    controls.setProperty("channelUrl", QStringLiteral("http://tv.example/live/2.ts"));
    controls.start();
    mpv.play();
    controls.setActive(false);
    EXPECT_FALSE(mpv.controller->suspended());
    EXPECT_FALSE(mpv.traces.contains(QStringLiteral("player.suspend")));
    controls.setActive(true);
    mpv.scheduler.runDue();
    EXPECT_EQ(mpv.opens(), 1);
}

// Live on the bridge: full screen is a page of its own over the root navigator; on
// television devices the memory mode is on while it shows.
TEST(BridgeController, OwnFullscreenPageHoldsTheMemoryModeOnTelevisionsAndGivesThePlayerBack)
{
    for (const bool tv : {true, false}) {
        SCOPED_TRACE(tv ? "television" : "desktop");
        BridgeScreen s(tv);
        s.start();
        s.play();
        QSignalSpy exited(&s.controls, &PlayerControls::exitedFullscreen);
        QSignalSpy entered(&s.controls, &PlayerControls::fullscreenEntered);

        s.controls.toggleFullscreen();
        ASSERT_EQ(s.navigator.depth(), 2);
        EXPECT_EQ(s.navigator.top(), s.controls.ownFullscreenRoute());
        EXPECT_TRUE(s.navigator.top()->screen().toString().endsWith(QStringLiteral("/PlayerFullscreenPage.qml")));
        EXPECT_TRUE(s.controls.fullscreen());
        EXPECT_TRUE(s.controller->memoryModeOn());
        EXPECT_EQ(s.memoryMode.active(), tv);
        EXPECT_EQ(s.limits, tv ? PlayerMemoryMode::kLiveLimits : kAppLimits);
        EXPECT_EQ(entered.count(), 0) << "the window's layer is libmpv's";

        // The page covers the player element: it plays on there.
        s.controls.setActive(false);
        EXPECT_FALSE(s.controller->suspended());
        EXPECT_EQ(s.stops(), 0);

        // Back: the shown controls hide first, then the page goes.
        EXPECT_FALSE(s.navigator.maybePop());
        EXPECT_FALSE(s.controller->controlsVisible());
        EXPECT_TRUE(s.navigator.maybePop());
        s.controls.setActive(true);
        s.scheduler.runDue();
        drain();
        EXPECT_FALSE(s.controls.fullscreen());
        EXPECT_FALSE(s.controller->memoryModeOn());
        EXPECT_FALSE(s.memoryMode.active());
        EXPECT_EQ(s.limits, kAppLimits);
        EXPECT_EQ(exited.count(), 1);
        EXPECT_EQ(s.opens(), 1) << "nothing restarted";

        // The full-screen button on the page and Escape each close it.
        s.controls.toggleFullscreen();
        ASSERT_EQ(s.navigator.depth(), 2);
        s.controls.toggleFullscreen();
        EXPECT_EQ(s.navigator.depth(), 1);
        s.controls.requestFullscreen();
        ASSERT_EQ(s.navigator.depth(), 2);
        s.controls.leaveFullscreen();
        EXPECT_EQ(s.navigator.depth(), 1);
        EXPECT_EQ(exited.count(), 3);
        EXPECT_EQ(s.memoryMode.openCount(), 0);

        // The player going takes its page with it.
        s.controls.toggleFullscreen();
        ASSERT_EQ(s.navigator.depth(), 2);
        s.controls.dispose();
        EXPECT_EQ(s.navigator.depth(), 1);
        EXPECT_FALSE(s.memoryMode.active());
        EXPECT_EQ(s.limits, kAppLimits);
    }
}

TEST(BridgeController, AFilmOnTheBridgeHasNoFullscreenPage)
{
    BridgeScreen s(true);
    s.start(true);
    s.play();
    // The film's memory mode is on from its start.
    EXPECT_EQ(s.limits, PlayerMemoryMode::kVodLimits);
    s.controls.toggleFullscreen();
    s.controls.requestFullscreen();
    EXPECT_EQ(s.navigator.depth(), 1);
    EXPECT_FALSE(s.controls.fullscreen());
    s.controls.dispose();
    EXPECT_EQ(s.limits, kAppLimits);
}

} // namespace
} // namespace telvora::test
