// The controller over the bridge, with this process's native end over libmpv (vo=null,
// ao=null) against the test server.

#include "base/clock.h"
#include "base/preferences.h"
#include "base/scheduler.h"
#include "media_fixtures.h"
#include "player/bridge/exo_bridge_player.h"
#include "player/bridge/mpv_native_end.h"
#include "player/live_buffer_controller.h"
#include "player/player_controller.h"
#include "player/player_memory_mode.h"
#include "support/async.h"
#include "support/http_test_server.h"

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

using namespace std::chrono_literals;

// The temporary folder lives as long as the process, and make() skips ffmpeg when a file is
// already there, so a clip is encoded once per name. Two clips with different arguments therefore
// need different names, or the second gets the bytes of the first.
MediaFixtures &fixtures()
{
    static MediaFixtures f;
    return f;
}

class BridgedPlayer {
public:
    // A null scheduler leaves the services without the manual clock too, so timers run in real
    // time. A test that passes a ManualScheduler has to drive it itself.
    explicit BridgedPlayer(Scheduler *scheduler = nullptr, std::chrono::milliseconds pictureWait = 100ms)
    {
        PlayerServices s;
        s.preferences = &prefs;
        s.memoryMode = &noMemoryMode;
        s.scheduler = scheduler;
        if (scheduler)
            s.clock = &clock;
        s.flags.useExoPlayer = true;
        s.bridgeMessenger = &end;
        s.timings.liveStartWatchdog = 8s;
        s.timings.vodStartWatchdog = 8s;
        s.timings.retryPauses = {100ms, 200ms, 300ms};
        s.timings.stall = 1s;
        s.timings.pictureWait = pictureWait;
        controller = std::make_unique<PlayerController>(s);
    }
    // Runs again harmlessly for the film test, which has already disposed the controller to watch
    // the native player go.
    ~BridgedPlayer() { controller->dispose(); }

    void startLive(const QUrl &url)
    {
        PlayerView v;
        v.channel = {QStringLiteral("Item"), url.toString()};
        controller->start(v);
    }
    // Setting `vod` is all that sets a film apart from a live channel here.
    void startFilm(const QUrl &url)
    {
        PlayerView v;
        v.channel = {QStringLiteral("Item"), url.toString()};
        VodPlayback vod;
        vod.onFinished = [this]() { ++finished; };
        v.vod = vod;
        controller->start(v);
    }
    // Null when the controller holds another kind of player, so a non-null result shows that the
    // bridge was chosen.
    ExoBridgePlayer *bridge() const { return qobject_cast<ExoBridgePlayer *>(controller->mediaPlayer()); }

    MpvNativeEnd end{QStringLiteral("null"), QStringLiteral("null")};
    MemoryPreferenceStore prefs;
    PlayerMemoryMode noMemoryMode{false, {}};
    ManualClock clock;
    int finished = 0;
    // Declared last so that it is destroyed first: the services given to it point at the members
    // above.
    std::unique_ptr<PlayerController> controller;
};

TEST(MpvBridge, FilmPlaysToItsEndThroughTheNativeEnd)
{
    HttpTestServer server;
    server.route("GET", "/movie/1.mkv", HttpAnswer::bytes(fixtures().film(2), "video/x-matroska"));
    BridgedPlayer p;
    p.startFilm(server.url("/movie/1.mkv"));
    ASSERT_NE(p.bridge(), nullptr);
    EXPECT_TRUE(p.controller->usesExo());
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }));
    EXPECT_TRUE(pumpUntil([&] { return p.controller->durationMicros() > 1'500'000; }));
    ASSERT_TRUE(pumpUntil([&] { return p.finished == 1; }));
    EXPECT_EQ(p.controller->errorCode(), -1);
    // Reaching the end does not drop the native player; it goes only after the dispose below.
    EXPECT_EQ(p.end.playerCount(), 1);
    p.controller->dispose();
    EXPECT_TRUE(pumpUntil([&] { return p.end.playerCount() == 0; }));
}

TEST(MpvBridge, LiveStreamThatStallsReconnects)
{
    const QByteArray ts = fixtures().transportStream(6);
    HttpTestServer server;
    // Six seconds of stream go out in 60 pieces 50 ms apart, about 3 s in all. The stall comes
    // after five sixths, near 2.5 s, with some 5 s of stream sent.
    routeStallingLiveStream(server, "/live/1.ts", ts);
    BridgedPlayer p;
    p.startLive(server.url("/live/1.ts"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }, 15'000));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->reconnecting(); }, 15'000));
    // Read before pumping again, since a successful reconnection puts the count back to 0.
    EXPECT_EQ(p.controller->retryCount(), 1);
    ASSERT_TRUE(server.waitForRequests("/live/1.ts", 2));
    // The count tells the recovered stream from the first one, which was ready as well.
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready() && p.controller->retryCount() == 0; }, 15'000));
}

TEST(MpvBridge, AudioOnlyStreamIsReady)
{
    const QByteArray audio = fixtures().make(QStringLiteral("radio.mka"),
                                             {"-f", "lavfi", "-i", "sine=duration=4", "-c:a", "aac"});
    HttpTestServer server;
    server.route("GET", "/live/radio.mka", HttpAnswer::bytes(audio, "audio/x-matroska"));
    BridgedPlayer p;
    p.startLive(server.url("/live/radio.mka"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }));
    // Ready came without any picture size.
    EXPECT_EQ(p.bridge()->state().width, 0);
    EXPECT_EQ(realTracks(p.controller->tracks().audio).size(), 1);
}

TEST(MpvBridge, ThePictureIsWaitedForThreeSeconds)
{
    // Without sound: a real audio track makes the bridge ready at once (no video track is
    // ever listed there).
    const QByteArray silent = fixtures().make(
        QStringLiteral("silent.mkv"), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-c:v",
                                       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    HttpTestServer server;
    server.route("GET", "/movie/1.mkv", HttpAnswer::bytes(silent, "video/x-matroska"));
    ManualScheduler scheduler;
    BridgedPlayer p(&scheduler, 3'000ms);
    p.startFilm(server.url("/movie/1.mkv"));
    ASSERT_TRUE(pumpUntil([&] {
        // Work queued on the manual scheduler runs only when the test asks, so each turn of the
        // wait runs what is due.
        scheduler.runDue();
        return p.bridge()->state().videoParams.width == 160;
    }));
    // The condition is never true, so this just runs the event loop for 100 ms: real time passing
    // must not end the wait.
    pumpUntil([] { return false; }, 100);
    scheduler.runDue();
    EXPECT_FALSE(p.controller->ready());
    // 2,999 ms is one short of the 3,000 ms given above; the last millisecond must tip it.
    scheduler.advance(2'999ms);
    EXPECT_FALSE(p.controller->ready());
    scheduler.advance(1ms);
    EXPECT_TRUE(p.controller->ready());
}

} // namespace
} // namespace telvora::test
