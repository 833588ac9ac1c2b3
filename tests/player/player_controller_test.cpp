/*
 * Drives the player controller with a fake media player and a scheduler whose clock the tests
 * advance by hand. A typical test starts a live stream or a film, feeds reports in through the
 * fake, moves the clock, and then compares the controller's state with the calls logged on the
 * player. The harness also collects progress, finished items, traces and the wakelock count. Order
 * matters throughout: a report means something different before the open completes, during the
 * first fill, after playback has begun or after disposal. Positions and durations are in
 * microseconds, while the clock runs in milliseconds.
 */
#include "controller_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telvora::test {
namespace {

using ::testing::ElementsAre;

// Compares whole lists, so an added, missing or reordered subscription or option fails the test.
// The reports are subscribed to before the stream opens, and the open comes last, after the
// options it depends on.
TEST(PlayerController, SubscribesToTheReportsInOrderAndConfiguresLiveThenOpens)
{
    ControllerHarness h;
    // The stored step picks the pause wait: step 4 gives the 8.0 seconds expected below. Other
    // tests show step 2 giving 3.0 and step 3 giving 5.0.
    h.prefs.setInt(QStringLiteral("player_live_buffer_step"), 4);
    h.controller->start(ControllerHarness::live());
    EXPECT_EQ(h.fake->subscriptions,
              QStringList({"playingChanged", "bufferingChanged", "bufferPercentChanged", "tracksChanged", "widthChanged",
                           "videoParamsChanged", "positionChanged", "durationChanged", "volumeChanged",
                           "completedChanged", "errorOccurred", "nativePropertyChanged"}));
    EXPECT_EQ(h.fake->log, QStringList({"set cache=yes", "set demuxer-readahead-secs=20",
                                        "set demuxer-max-back-bytes=2097152", "set network-timeout=15",
                                        "set cache-pause-initial=yes", "set cache-pause-wait=8.0",
                                        "observe demuxer-cache-duration", "set framedrop=decoder+vo",
                                        "observe hwdec-current", "open http://tv.example/live/1.ts"}));
    EXPECT_EQ(h.traces, QStringList({"player.open live"}));
    // Default flags describe a device that is neither a television nor constrained, which has a 48
    // MiB buffer.
    EXPECT_EQ(h.bufferBytes, 48 * 1024 * 1024);
}

TEST(PlayerController, FilmOptionsAndAFailedOptionEndsTheChainButStillOpens)
{
    ControllerHarness h;
    // The start of 90'000'000 microseconds is 90 seconds into the film and is passed along with
    // the open. A film waits a fixed 15 seconds of cache and does not observe the cache length,
    // which serves the live buffer.
    h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/movie/1.mkv"), 90'000'000));
    EXPECT_EQ(h.fake->logged(QStringLiteral("set cache-pause-wait")), QStringList({"set cache-pause-wait=15"}));
    EXPECT_EQ(h.fake->logged(QStringLiteral("set demuxer-readahead")), QStringList({"set demuxer-readahead-secs=60"}));
    EXPECT_TRUE(h.fake->logged(QStringLiteral("observe demuxer-cache")).isEmpty());
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")), QStringList({"open http://x/movie/1.mkv start=90000000"}));

    ControllerHarness failing;
    // Creates the player ahead of start, so the failing property is in place before the options
    // are sent.
    failing.controller->createMediaPlayer();
    failing.fake->failingProperty = QStringLiteral("network-timeout");
    failing.controller->start(ControllerHarness::live());
    // In the live order network-timeout comes before the pause options and both observes, so a
    // failure there must leave all of them out, yet the stream is still opened once.
    EXPECT_TRUE(failing.fake->logged(QStringLiteral("set cache-pause")).isEmpty());
    EXPECT_TRUE(failing.fake->logged(QStringLiteral("observe")).isEmpty());
    EXPECT_EQ(failing.opens(), 1);
}

TEST(PlayerController, BufferSizeFollowsTheDeviceClass)
{
    struct Row {
        bool tv, constrained;
        qint64 mib;
    };
    // Being constrained outweighs being a television: 24 MiB for a constrained other device is
    // less than 32 for an ordinary television. The result is in bytes, so 48 MiB is 50,331,648.
    for (const Row &r : {Row{true, true, 20}, Row{true, false, 32}, Row{false, true, 24}, Row{false, false, 48}})
        EXPECT_EQ(playerBufferBytes({r.tv, r.constrained, false}), r.mib * 1024 * 1024);
}

// A live stream that never plays: watchdog, three reconnects (the third in software), then the error.
TEST(PlayerController, LiveStreamThatNeverPlaysReconnectsThriceThenFails)
{
    ControllerHarness h;
    h.controller->start(ControllerHarness::live());
    // Apart from the advance, the fields hold the state reached after the step, not the change it
    // makes: opens counts from the start, and hwdec lists every such option sent so far.
    struct Step {
        std::chrono::milliseconds advance;
        int opens;
        bool reconnecting;
        int retryCount;
        int error;
        QStringList hwdec;
    };
    const int none = -1, noResponse = int(PlayerError::noResponse);
    // Each attempt gets 20 seconds, with waits of 1, 3 and 8 seconds between them. Opens therefore
    // fall at 0, 21, 44 and 72 seconds, and the error at 92. Steps ending in 999 stop one
    // millisecond short of a limit, and the next step of 1 ms crosses it. The final 60 seconds
    // show that nothing is scheduled after the error.
    const Step steps[] = {
        {19'999ms, 1, false, 0, none, {}},
        {1ms, 1, true, 1, none, {}},
        {1'000ms, 2, true, 1, none, {}}, // stays "reconnecting" until ready or the final failure
        {20'000ms, 2, true, 2, none, {}},
        {3'000ms, 3, true, 2, none, {}},
        {20'000ms, 3, true, 3, none, {}},
        {7'999ms, 3, true, 3, none, {}},
        {1ms, 4, true, 3, none, {"set hwdec=no"}},
        {20'000ms, 4, false, 3, noResponse, {"set hwdec=no"}},
        {60'000ms, 4, false, 3, noResponse, {"set hwdec=no"}},
    };
    for (const Step &s : steps) {
        h.scheduler.advance(s.advance);
        // Traced after the advance, so a failure names the time at which the state was read.
        SCOPED_TRACE(h.scheduler.nowMs());
        EXPECT_EQ(h.opens(), s.opens);
        EXPECT_EQ(h.controller->reconnecting(), s.reconnecting);
        EXPECT_EQ(h.controller->retryCount(), s.retryCount);
        EXPECT_EQ(h.controller->errorCode(), s.error);
        EXPECT_EQ(h.fake->logged(QStringLiteral("set hwdec")), s.hwdec);
    }
    // A restart by hand must undo the software decoding of the third reconnect, or the new attempt
    // would go on without hardware.
    h.controller->restart();
    EXPECT_EQ(h.fake->logged(QStringLiteral("set hwdec")), QStringList({"set hwdec=no", "set hwdec=auto-safe"}));
    EXPECT_EQ(h.controller->retryCount(), 0);
    EXPECT_EQ(h.controller->errorCode(), none);
}

TEST(PlayerController, ThirdReconnectOfAnUltraHdStreamKeepsHardwareDecoding)
{
    ControllerHarness h;
    h.controller->start(ControllerHarness::live());
    // The size must be known before the failures, as it is what keeps the third reconnect from
    // turning hardware decoding off.
    h.fake->setKnownSize(3840, 2160);
    // The pauses match the waits before the first, second and third reconnect, so each failure
    // arrives with no retry pending and is counted: 1 + 3 = 4 opens.
    for (auto pause : {1'000ms, 3'000ms, 8'000ms}) {
        h.controller->fail(PlayerError::failed);
        h.scheduler.advance(pause);
    }
    EXPECT_EQ(h.opens(), 4);
    EXPECT_TRUE(h.fake->logged(QStringLiteral("set hwdec")).isEmpty());
}

TEST(PlayerController, SecondFailureWhileARetryIsPendingIsIgnored)
{
    ControllerHarness h;
    h.controller->start(ControllerHarness::live());
    h.fake->reportError(QStringLiteral("loading failed"));
    EXPECT_EQ(h.controller->retryCount(), 1);
    // One broken stream can show up as an error, an end and a timeout. Counting each would use up
    // all three reconnects on a single failure.
    h.fake->reportCompleted(true);
    h.controller->fail(PlayerError::noResponse);
    EXPECT_EQ(h.controller->retryCount(), 1);
    // The list holds the retry alone, so the 20-second watchdog of the failed attempt is no longer
    // scheduled and cannot fail it a second time.
    EXPECT_EQ(h.scheduler.pendingDelaysMs(), std::vector<qint64>({1'000}));
    h.scheduler.advance(1'000ms);
    EXPECT_EQ(h.opens(), 2);
}

TEST(PlayerController, RefusedCertificateOfALiveStreamShowsAtOnceAndRetryTriesAgain)
{
    ControllerHarness h;
    h.controller->start(ControllerHarness::live(QStringLiteral("https://tv.example/live/1.ts")));
    // This one message is told apart from other error texts, such as "loading failed", which start
    // a reconnect on a live stream. Here the error is shown at once, with no retry counted.
    h.fake->reportError(MediaPlayer::kCertificateRejected);
    EXPECT_EQ(h.controller->errorCode(), int(PlayerError::certificateRefused));
    EXPECT_FALSE(h.controller->reconnecting());
    EXPECT_EQ(h.controller->retryCount(), 0);
    // 100 seconds is longer than all watchdogs and waits of a full reconnect run, so a single open
    // proves that no retry was scheduled.
    h.scheduler.advance(100'000ms);
    EXPECT_EQ(h.opens(), 1);
    h.controller->restart();
    EXPECT_EQ(h.opens(), 2);
    EXPECT_EQ(h.controller->errorCode(), -1);
}

TEST(PlayerController, LiveStreamThatEndsIsReconnectedAndSuccessResetsTheCount)
{
    ControllerHarness h;
    h.controller->start(ControllerHarness::live());
    h.play();
    EXPECT_TRUE(h.controller->ready());
    EXPECT_EQ(h.traces, QStringList({"player.open live", "player.ready 0x0"}));
    // The second round shows the reset. Had the count stayed at 1, the next end would make it 2
    // and the wait 3 seconds, so the one-second advance would not reopen the stream.
    for (int round = 0; round < 2; ++round) {
        h.fake->reportCompleted(true);
        EXPECT_TRUE(h.controller->reconnecting());
        EXPECT_FALSE(h.controller->ready());
        EXPECT_EQ(h.controller->retryCount(), 1);
        h.scheduler.advance(1'000ms);
        // A width report is enough to make the new attempt ready, without any position.
        h.fake->reportWidth(1280);
        EXPECT_TRUE(h.controller->ready());
        EXPECT_EQ(h.controller->retryCount(), 0);
    }
    EXPECT_EQ(h.opens(), 3);
    EXPECT_EQ(h.traces.count(QStringLiteral("player.ready 0x0")), 1); // traced once per restart
}

TEST(PlayerController, FilmNeverReconnects)
{
    struct Row {
        const char *what;
        std::function<void(ControllerHarness &)> cause;
        PlayerError error;
    };
    // Both causes end in an error without a retry. The watchdog row starts from 44'999 ms, so its
    // first millisecond already crosses the film's 45-second limit, which is longer than the 20
    // seconds of a live stream.
    const Row rows[] = {
        {"error report", [](ControllerHarness &h) { h.fake->reportError(QStringLiteral("loading failed")); },
         PlayerError::failed},
        {"watchdog", [](ControllerHarness &h) { h.scheduler.advance(45'000ms); }, PlayerError::noResponse},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        ControllerHarness h;
        h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
        h.scheduler.advance(44'999ms);
        EXPECT_EQ(h.controller->errorCode(), -1);
        r.cause(h);
        EXPECT_EQ(h.controller->errorCode(), int(r.error));
        EXPECT_FALSE(h.controller->reconnecting());
        h.scheduler.advance(100'000ms);
        EXPECT_EQ(h.opens(), 1);
    }
}

TEST(PlayerController, FailedFilmHealsWhenItsPositionMovesOnButTooHeavyIsSticky)
{
    ControllerHarness h;
    h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    h.play(10'000'000);
    h.fake->reportError(QStringLiteral("read error"));
    ASSERT_EQ(h.controller->errorCode(), int(PlayerError::failed));
    // A failed film counts as playing again once it is a full second past the position where it
    // failed: 10'999'999 is one microsecond short of 10'000'000 + 1'000'000, and the next report
    // reaches it.
    h.fake->reportPosition(10'999'999);
    EXPECT_EQ(h.controller->errorCode(), int(PlayerError::failed));
    h.fake->reportPosition(11'000'000);
    EXPECT_EQ(h.controller->errorCode(), -1);
    EXPECT_TRUE(h.controller->ready());

    PlayerDeviceFlags tv;
    tv.isTvDevice = true;
    ControllerHarness heavy(tv);
    // The native values have to be there before playback starts, since the guard reads them from
    // the player; hence the early creation.
    heavy.controller->createMediaPlayer();
    heavy.fake->nativeValues = {{"hwdec-current", "no"},
                                {"current-tracks/video/codec", "hevc"},
                                {"current-tracks/video/demux-w", "1920"},
                                {"current-tracks/video/demux-h", "1080"}};
    heavy.controller->start(heavy.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    heavy.play(10'000'000);
    ASSERT_EQ(heavy.controller->errorCode(), int(PlayerError::tooHeavy));
    EXPECT_EQ(heavy.fake->logged(QStringLiteral("command stop")).size(), 1);
    // 20 seconds past the failure would heal an ordinary error. This one must stay, because the
    // controller itself stopped the film.
    heavy.fake->reportPosition(30'000'000);
    EXPECT_EQ(heavy.controller->errorCode(), int(PlayerError::tooHeavy));
}

TEST(PlayerController, HeavyVideoGuardTable)
{
    struct Row {
        bool tv;
        const char *hwdec, *codec, *w, *h;
        int knownW, knownH;
        bool stops;
    };
    // The guard needs a television and a decoder reported as "no"; an empty value means not yet
    // known and does not stop anything. The size limit depends on the codec: 1920x1080 stops hevc
    // but not h264, which stops at 3840x2160. With both size strings empty the player's known size
    // is used, and 1280x721 is one line more than the 1280x720 that hevc may still play.
    const Row rows[] = {
        {true, "no", "hevc", "1920", "1080", 0, 0, true},
        {true, "no", "hevc", "1280", "720", 0, 0, false},
        {true, "no", "h264", "3840", "2160", 0, 0, true},
        {true, "no", "h264", "1920", "1080", 0, 0, false},
        {true, "no", "vp9", "", "", 1280, 721, true}, // unreadable sizes: the player's own
        {true, "vaapi", "hevc", "3840", "2160", 0, 0, false},
        {true, "", "hevc", "3840", "2160", 0, 0, false},
        {false, "no", "hevc", "3840", "2160", 0, 0, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3x%4").arg(r.tv).arg(r.codec, r.w, r.h).toStdString());
        PlayerDeviceFlags flags;
        flags.isTvDevice = r.tv;
        ControllerHarness h(flags);
        h.controller->createMediaPlayer();
        h.fake->nativeValues = {{"hwdec-current", r.hwdec},
                                {"current-tracks/video/codec", r.codec},
                                {"current-tracks/video/demux-w", r.w},
                                {"current-tracks/video/demux-h", r.h}};
        h.fake->setKnownSize(r.knownW, r.knownH);
        h.controller->start(ControllerHarness::live());
        h.play();
        // Sends the decoder as a change report as well, after playback has begun. The stop must
        // still come only in the rows that expect it.
        h.fake->reportNative(QStringLiteral("hwdec-current"), QString::fromLatin1(r.hwdec));
        EXPECT_EQ(h.controller->errorCode() == int(PlayerError::tooHeavy), r.stops);
        EXPECT_EQ(h.fake->logged(QStringLiteral("command stop")).isEmpty(), !r.stops);
    }
}

TEST(PlayerController, ProgressIsThrottledAndNeverSentWithoutDuration)
{
    ControllerHarness h;
    h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    h.play(1'000'000); // duration unknown: considered, not sent
    h.fake->reportDuration(100'000'000);
    // The first position, at time 0, starts the ten-second interval although nothing could be sent
    // without a duration. So 9'999 ms sends nothing, 10'000 sends the first call, 15'000 is held
    // back and 20'000 sends the second.
    const struct {
        std::chrono::milliseconds advance;
        qint64 position;
        size_t calls;
    } steps[] = {{9'999ms, 2'000'000, 0}, {1ms, 3'000'000, 1}, {5'000ms, 4'000'000, 1}, {5'000ms, 5'000'000, 2}};
    for (const auto &s : steps) {
        h.scheduler.advance(s.advance);
        h.fake->reportPosition(s.position);
        EXPECT_EQ(h.progress.size(), s.calls);
    }
    EXPECT_EQ(h.progress.back(), (ProgressCall{"A", 5'000'000, 100'000'000}));

    ControllerHarness noDuration;
    noDuration.controller->start(noDuration.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    // The reports come 11 seconds apart, so throttling would let each of them through. Only the
    // unknown duration holds them back, and it holds back the last report on disposal too.
    for (int i = 1; i <= 5; ++i) {
        noDuration.scheduler.advance(11'000ms);
        noDuration.fake->reportPosition(i * 11'000'000);
    }
    noDuration.controller->dispose();
    EXPECT_TRUE(noDuration.progress.empty());
}

TEST(PlayerController, SeekStepsPressedBeforeTheNextReportAddUp)
{
    ControllerHarness h;
    h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    h.play(11'000'000);
    h.fake->reportDuration(90'000'000);
    // No position is reported between the presses, so each step has to build on the previous
    // target: 11 + 10 = 21, then 31, 41 and 51 seconds. Building on the reported position would
    // seek to 21 four times.
    for (int i = 0; i < 4; ++i)
        h.controller->seekBy(10);
    EXPECT_EQ(h.fake->logged(QStringLiteral("seek")),
              QStringList({"seek 21000000", "seek 31000000", "seek 41000000", "seek 51000000"}));
    // A report from before those seeks does not undo them while the run goes on.
    h.fake->reportPosition(11'500'000);
    // Continues from the last target, 51 + 10 = 61 seconds; starting from the stale report would
    // give 21.5.
    h.controller->seekBy(10);
    EXPECT_EQ(h.fake->logged(QStringLiteral("seek")).last(), QStringLiteral("seek 61000000"));
    // Once the run is over, a step starts from where the player reports; steps stop at either
    // end.
    h.scheduler.advance(2'000ms);
    // From 52 the steps run 42, 32, 22, 12 and 2 seconds. 2 - 10 is held at 0, and so is the step
    // after it. Then 0 + 100 is held at the duration, 90, where a further step stays.
    h.fake->reportPosition(52'000'000);
    h.controller->seekBy(-10);
    for (int i = 0; i < 6; ++i)
        h.controller->seekBy(-10);
    h.controller->seekBy(100);
    h.controller->seekBy(10);
    // The first five seeks were checked above, so the comparison starts at the sixth.
    EXPECT_EQ(h.fake->logged(QStringLiteral("seek")).mid(5),
              QStringList({"seek 42000000", "seek 32000000", "seek 22000000", "seek 12000000", "seek 2000000", "seek 0",
                           "seek 0", "seek 90000000", "seek 90000000"}));
}

TEST(PlayerController, TheNextItemStepsFromItsOwnPosition)
{
    // A run of steps to the end of the first episode, and the next one comes at once (as it
    // does when a step reaches the end): its first step starts from where it plays.
    const struct {
        const char *name;
        std::optional<qint64> start;
        std::optional<qint64> reported;
        QString seek;
    } cases[] = {
        {"resumed, before its first report", 40'000'000, std::nullopt, "seek 50000000"},
        {"from its beginning, once it reported", std::nullopt, 5'000'000, "seek 15000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.controller->start(h.film(QStringLiteral("E1"), QStringLiteral("http://x/series/1.mkv")));
        h.play(11'000'000);
        h.fake->reportDuration(30'000'000);
        h.controller->seekBy(10);
        h.controller->seekBy(10);
        // 11 + 10 + 10 = 31 is held at the 30-second duration, which leaves the run's target at
        // the end of the first episode.
        ASSERT_EQ(h.fake->logged(QStringLiteral("seek")).last(), QStringLiteral("seek 30000000"));
        h.controller->update(h.film(QStringLiteral("E2"), QStringLiteral("http://x/series/2.mkv"), c.start));
        if (c.reported)
            h.play(*c.reported);
        // Nothing of the first episode may carry over. Its target of 30 would lead to 40 seconds,
        // and its 30-second length would cut the expected 50 down to 30.
        h.controller->seekBy(10);
        EXPECT_EQ(h.fake->logged(QStringLiteral("seek")).last(), c.seek);
    }
}

TEST(PlayerController, ItemChangeReportsToTheOldItemAndStartsTheNewOneFromItsStart)
{
    ControllerHarness h;
    h.controller->start(h.film(QStringLiteral("E1"), QStringLiteral("http://x/series/1.mkv")));
    h.play(1'000'000);
    h.fake->reportDuration(50'000'000);
    h.scheduler.advance(2'000ms);
    h.fake->reportPosition(3'000'000); // throttled
    // Clears the earlier calls, so the list holds just what the item change sends.
    h.progress.clear();

    h.controller->update(h.film(QStringLiteral("E2"), QStringLiteral("http://x/series/2.mkv"), 40'000'000));
    // The throttled position of 3 seconds is sent on leaving, under the old item's name and with
    // its duration; otherwise the last two seconds watched would be lost.
    EXPECT_EQ(h.progress, (std::vector<ProgressCall>{{"E1", 3'000'000, 50'000'000}}));
    // The old length must not remain, or progress of the second episode would be reported against
    // 50 seconds until its own duration arrives.
    EXPECT_EQ(h.controller->durationMicros(), 0);
    EXPECT_EQ(h.fake->logged(QStringLiteral("open")).last(), QStringLiteral("open http://x/series/2.mkv start=40000000"));

    // A rebuild with the same URL changes nothing.
    h.controller->update(h.film(QStringLiteral("E2"), QStringLiteral("http://x/series/2.mkv"), 40'000'000));
    EXPECT_EQ(h.opens(), 2);
    EXPECT_EQ(h.progress.size(), 1u);

    h.fake->reportCompleted(true);
    EXPECT_EQ(h.finished, QStringList({"E2"}));
}

TEST(PlayerController, DisposalReportsLastProgressAndLeavesNothingScheduled)
{
    ControllerHarness h;
    h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    h.play(1'000'000);
    h.fake->reportDuration(80'000'000);
    h.fake->reportPosition(7'000'000);
    EXPECT_EQ(h.wakelockHeld, 1);
    h.progress.clear();
    // Kept for use after disposal: to read the end of the log and to send reports that come too
    // late.
    FakeMediaPlayer *fake = h.fake;
    h.controller->dispose();
    // The interval since the last call is not over, so this final position gets through only
    // because disposal sends it regardless of the throttle.
    EXPECT_EQ(h.progress, (std::vector<ProgressCall>{{"A", 7'000'000, 80'000'000}}));
    EXPECT_EQ(h.scheduler.pendingCount(), 0);
    EXPECT_EQ(h.wakelockHeld, 0);
    EXPECT_EQ(fake->log.mid(fake->log.size() - 2), QStringList({"command stop", "dispose"}));
    // A player can still deliver reports that were on their way. After disposal they must not set
    // an error or add a progress call.
    fake->reportError(QStringLiteral("late"));
    fake->reportPosition(9'000'000);
    EXPECT_EQ(h.controller->errorCode(), -1);
    EXPECT_EQ(h.progress.size(), 1u);
}

TEST(PlayerController, DisposedWhileOpeningLeavesNoTimerAndOnlyTheCloseTrace)
{
    ControllerHarness h;
    // Set before start, so the open stays unanswered until the test completes it.
    h.holdOpen = true;
    h.controller->start(ControllerHarness::live());
    ASSERT_EQ(h.fake->heldOpens(), 1);
    h.controller->dispose();
    // The open succeeds after the controller is gone. It must not start a watchdog, and no ready
    // trace may follow the close.
    h.fake->completeOpens();
    EXPECT_EQ(h.scheduler.pendingCount(), 0);
    EXPECT_EQ(h.traces, QStringList({"player.open live", "player.close"}));
}

TEST(PlayerController, PositionsWhileOpeningDoNotConfirmAndALateOpenIsIgnored)
{
    ControllerHarness h;
    h.holdOpen = true;
    h.controller->start(ControllerHarness::live());
    // Playback reports that arrive while the open is pending may belong to the stream being
    // replaced, so they do not make this attempt ready.
    h.play();
    EXPECT_FALSE(h.controller->ready());
    h.controller->restart(); // a newer attempt; the first open's completion must not clear opening
    // Completes just the older of the two held opens. The newer one is still pending, so the
    // position after it confirms nothing; once that is complete too, the next position does.
    h.fake->completeOpens(true, 1);
    h.fake->reportPosition(600'000);
    EXPECT_FALSE(h.controller->ready());
    h.fake->completeOpens();
    h.fake->reportPosition(700'000);
    EXPECT_TRUE(h.controller->ready());
}

// How libmpv reports the start of a live attempt. The picture's width comes first (the attempt
// is ready), then the fill that the initial cache pause waits for, during which the start
// position settles on the sound's first timestamp; once filled the position moves on. Drained
// late on a loaded machine, the settled position can come before the fill's report.
enum class StartOrder { asPlayed, settledBeforeTheFill };

// Plays out one attempt from its first report to just under a second of playback: the positions
// climb in 40 ms steps from 61'000 to 981'000. The order decides whether the move from 0 to 21'000
// comes before or during the buffering. Coming before, it looks like playback followed by a stall,
// and must not be taken for one.
void reportLiveStart(ControllerHarness &h, StartOrder order)
{
    h.fake->reportPlaying(true);
    h.fake->reportWidth(480);
    h.fake->reportPosition(0);
    if (order == StartOrder::settledBeforeTheFill)
        h.fake->reportPosition(21'000);
    h.fake->reportBuffering(true);
    if (order == StartOrder::asPlayed)
        h.fake->reportPosition(21'000);
    h.fake->reportBuffering(false);
    for (qint64 at = 61'000; at < 1'000'000; at += 40'000)
        h.fake->reportPosition(at);
}

// The first fill of every attempt (a new channel, a reconnect) is no stall: only buffering
// after the attempt's stream played raises the live buffer's step, once per stall.
TEST(PlayerController, FirstFillOfEveryAttemptLeavesTheBufferStep)
{
    for (const StartOrder order : {StartOrder::asPlayed, StartOrder::settledBeforeTheFill}) {
        SCOPED_TRACE(int(order));
        ControllerHarness h;
        h.prefs.setInt(kLiveBufferStepKey, 2);
        h.controller->start(ControllerHarness::live(QStringLiteral("http://tv.example/live/0.ts")));
        reportLiveStart(h, order);
        // Ten channel changes without a stall. If first fills counted, the step would climb from 2
        // within the first few channels.
        for (int channel = 1; channel <= 10; ++channel) {
            // The channel being left has clearly played, so the controller must forget that on the
            // change, or the next channel's first fill would count as a stall.
            h.fake->reportPosition(4'000'000);
            h.controller->update(ControllerHarness::live(QStringLiteral("http://tv.example/live/%1.ts").arg(channel)));
            h.fake->reportPlaying(false); // the channel left ends once the next one is asked for
            reportLiveStart(h, order);
            ASSERT_TRUE(h.controller->ready());
        }
        EXPECT_EQ(h.prefs.getInt(kLiveBufferStepKey), 2);
        EXPECT_EQ(h.fake->logged(QStringLiteral("command set cache-pause-wait")), QStringList());

        // A stall after playing: one step up, stored and sent.
        h.fake->reportBuffering(true);
        EXPECT_EQ(h.prefs.getInt(kLiveBufferStepKey), 3);
        EXPECT_EQ(h.fake->logged(QStringLiteral("command set cache-pause-wait")),
                  QStringList({"command set cache-pause-wait 5.0"}));
        // It lasts: the reconnect's own first fill leaves the step.
        h.scheduler.advance(20'000ms);
        ASSERT_TRUE(h.controller->reconnecting());
        h.scheduler.advance(1'000ms);
        reportLiveStart(h, order);
        EXPECT_TRUE(h.controller->ready());
        EXPECT_EQ(h.prefs.getInt(kLiveBufferStepKey), 3);
        // One first open, ten channel changes and one reconnect make 12.
        EXPECT_EQ(h.opens(), 12);
    }
}

TEST(PlayerController, StallRaisesTheBufferStepAndTimesOut)
{
    ControllerHarness h;
    h.controller->start(ControllerHarness::live());
    reportLiveStart(h, StartOrder::asPlayed);
    h.fake->reportBuffering(true);
    // No step was stored, and the first stall stores 2, so a live stream starts from step 1.
    EXPECT_EQ(h.prefs.getInt(QStringLiteral("player_live_buffer_step")), 2);
    EXPECT_EQ(h.fake->logged(QStringLiteral("command set cache-pause-wait")),
              QStringList({"command set cache-pause-wait 3.0"}));
    // One millisecond short of the limit. The end of the buffering must cancel the timer, or the
    // 30 seconds that follow would start a reconnect.
    h.scheduler.advance(19'999ms);
    EXPECT_TRUE(h.controller->ready());
    h.fake->reportBuffering(false);
    h.scheduler.advance(30'000ms);
    EXPECT_TRUE(h.controller->ready());
    h.fake->reportBuffering(true);
    h.scheduler.advance(20'000ms);
    EXPECT_TRUE(h.controller->reconnecting());
    // The second stall raises the step again, when it begins and not when it times out.
    EXPECT_EQ(h.prefs.getInt(QStringLiteral("player_live_buffer_step")), 3);
}

TEST(PlayerController, LiveSamplesOnlyWhilePlayingAndSyncTheRate)
{
    ControllerHarness h;
    h.controller->start(ControllerHarness::live());
    h.fake->reportNative(QStringLiteral("demuxer-cache-duration"), QStringLiteral("9.0")); // not ready
    EXPECT_FALSE(h.controller->liveBuffer().minBuffered());
    h.play();
    h.fake->reportPlaying(false);
    h.fake->reportNative(QStringLiteral("demuxer-cache-duration"), QStringLiteral("9.0")); // paused
    EXPECT_FALSE(h.controller->liveBuffer().minBuffered());
    h.fake->reportPlaying(true);
    h.fake->reportNative(QStringLiteral("demuxer-cache-duration"), QStringLiteral("9.0"));
    // Of the three equal reports only the last counts, as the stream is now ready and playing.
    // Nine seconds of cache is more than needed, so playback speeds up slightly to use up the
    // delay.
    EXPECT_EQ(h.fake->logged(QStringLiteral("rate")), QStringList({"rate 1.04"}));
    h.scheduler.advance(500ms);
    // Comes 500 ms after the accepted sample and is dropped; had it counted, the minimum would be
    // 0.5 instead of 9.0.
    h.fake->reportNative(QStringLiteral("demuxer-cache-duration"), QStringLiteral("0.5")); // within a second
    EXPECT_EQ(h.controller->liveBuffer().minBuffered(), 9.0);
    h.fake->reportNative(QStringLiteral("demuxer-cache-duration"), QStringLiteral("garbage"));
    // The moving positions mark the attempt as having played, so the buffering that follows is a
    // stall and not the first fill.
    h.fake->reportPosition(600'000);
    h.fake->reportPosition(700'000);
    h.fake->reportBuffering(true); // a stall resets the speed
    EXPECT_EQ(h.fake->logged(QStringLiteral("rate")), QStringList({"rate 1.04", "rate 1"}));
}

TEST(PlayerController, ControlsHideOnlyWhilePlayingAndWithoutThePointer)
{
    ControllerHarness h;
    h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    h.play();
    // The pointer on the controls holds them up past the three seconds after which they would
    // otherwise hide.
    h.controller->setPointerOverControls(true);
    h.scheduler.advance(3'000ms);
    EXPECT_TRUE(h.controller->controlsVisible());
    h.controller->setPointerOverControls(false);
    // Starts a new hide delay after the pointer has left; the pause then has to keep it from
    // hiding the controls.
    h.controller->showControls();
    h.fake->reportPlaying(false);
    h.scheduler.advance(3'000ms);
    EXPECT_TRUE(h.controller->controlsVisible()); // paused keeps the controls
    // Resuming gives a full three seconds again, although that much time passed while paused:
    // still visible at 2'999 ms, hidden at 3'000.
    h.fake->reportPlaying(true);
    h.scheduler.advance(2'999ms);
    EXPECT_TRUE(h.controller->controlsVisible());
    h.scheduler.advance(1ms);
    EXPECT_FALSE(h.controller->controlsVisible());
}

// Positions reported while the controls were hidden, then the controls come up with no report
// after: the seek bar's position is the last one reported at once (an ended film's is its length).
TEST(PlayerController, ControlsComingUpTakeTheLastPosition)
{
    // Each case names a way the controls come up and the position the bar must then read, with no
    // further position report to help.
    struct Case {
        const char *name;
        std::function<void(ControllerHarness &)> bringUp;
        qint64 ticker;
    };
    // The ticker holds whole seconds, so the last report of 91'700'000 reads as 91'000'000. At the
    // end of the film it takes the duration, 92 seconds, instead.
    const Case cases[] = {
        {"shown", [](ControllerHarness &h) { h.controller->showControls(); }, 91'000'000},
        {"toggled by a touch", [](ControllerHarness &h) { h.controller->toggleControls(); }, 91'000'000},
        {"the film ended", [](ControllerHarness &h) {
             h.fake->reportPlaying(false);
             h.fake->reportCompleted(true);
         }, 92'000'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv"), 30'000'000));
        h.fake->reportDuration(92'000'000);
        h.play(30'000'000);
        EXPECT_EQ(h.controller->positionTicker(), 30'000'000);
        h.scheduler.advance(3'000ms);
        ASSERT_FALSE(h.controller->controlsVisible());
        for (qint64 at = 30'500'000; at <= 91'700'000; at += 400'000)
            h.fake->reportPosition(at);
        EXPECT_EQ(h.controller->positionTicker(), 30'000'000); // hidden: the bar is not redrawn
        c.bringUp(h);
        EXPECT_EQ(h.controller->positionTicker(), c.ticker);
    }
}

// A film played to its end, with the reports in libmpv's order: positions up to its last frame
// (89.96 s of 90 s), then the end of the file. The bar reads the length whether the controls were
// up through the end or come up with it; what is recorded as watched keeps the position played.
TEST(PlayerController, AnEndedFilmReadsItsLengthAndRecordsThePositionPlayed)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "controls hidden at the end" : "controls up through the end");
        ControllerHarness h;
        h.controller->start(h.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv"), 80'000'000));
        h.fake->reportDuration(90'000'000);
        h.play(80'000'000);
        // The pointer is what keeps the controls up in the first round; without it they hide
        // during the three seconds that follow.
        h.controller->setPointerOverControls(!hidden);
        h.scheduler.advance(3'000ms);
        ASSERT_EQ(h.controller->controlsVisible(), !hidden);
        // The clock moves along with the position, 249 reports 40 ms apart, so throttling and
        // hiding behave as in real playback. The last position is 40 ms short of the duration.
        for (qint64 at = 80'040'000; at <= 89'960'000; at += 40'000) {
            h.scheduler.advance(40ms);
            h.fake->reportPosition(at);
        }
        h.fake->reportPlaying(false);
        h.fake->reportCompleted(true);
        EXPECT_EQ(h.controller->positionTicker(), 90'000'000);
        EXPECT_EQ(h.finished, QStringList{QStringLiteral("A")});
        h.controller->dispose();
        // Disposal comes after the bar was set to the full length, so the recorded value shows
        // that the two are kept apart: 89.96 seconds played, 90 displayed.
        EXPECT_EQ(h.progress.back(), (ProgressCall{"A", 89'960'000, 90'000'000}));
    }
}

TEST(PlayerController, TvDeviceTicksAndHidesAfterSixSeconds)
{
    PlayerDeviceFlags tv;
    tv.isTvDevice = true;
    ControllerHarness h(tv);
    h.controller->start(ControllerHarness::live());
    h.play();
    // A television gets six seconds instead of three, so the controls are still up one millisecond
    // before that.
    h.scheduler.advance(5'999ms);
    EXPECT_TRUE(h.controller->controlsVisible());
    // Brings the clock to 126 seconds, long past the hide delay and far enough for two ticks.
    h.scheduler.advance(120'001ms);
    EXPECT_FALSE(h.controller->controlsVisible());
    EXPECT_EQ(h.traces.count(QStringLiteral("player.tick")), 2);
}

TEST(PlayerController, BridgeWaitsForThePictureOrRunsReadyForAudioOnly)
{
    PlayerDeviceFlags exo;
    exo.useExoPlayer = true;
    ControllerHarness h(exo);
    h.controller->start(ControllerHarness::live());
    h.fake->reportPosition(1'000'000); // no ready from positions on the bridge
    EXPECT_FALSE(h.controller->ready());
    // The reported picture size does not make the stream ready at once. It starts a wait of three
    // seconds, checked one millisecond before its end and at its end.
    h.fake->reportVideoParams({720, 1280, 90});
    h.scheduler.advance(2'999ms);
    EXPECT_FALSE(h.controller->ready());
    h.scheduler.advance(1ms);
    EXPECT_TRUE(h.controller->ready());

    ControllerHarness audio(exo);
    audio.controller->start(ControllerHarness::live());
    MediaTracks tracks;
    MediaTrack one, automatic;
    one.id = QStringLiteral("1");
    automatic.id = QStringLiteral("auto");
    // The only video entry is the automatic choice, which is not a real track. With a real audio
    // track beside it the stream counts as audio only, so there is no picture to wait for.
    tracks.audio = {one};
    tracks.video = {automatic};
    audio.fake->reportTracks(tracks);
    EXPECT_TRUE(audio.controller->ready());
}

TEST(PlayerController, MemoryModeIsSharedByTwoPlayersOnTelevisions)
{
    ImageCacheLimits limits{80 * 1024 * 1024, 300};
    int notified = 0;
    // The hooks read and write the local limits, so the test sees what the mode stores and
    // restores without touching a real image cache.
    PlayerMemoryMode mode(true, {[&] { return limits; }, [&](const ImageCacheLimits &l) { limits = l; },
                                 [&] { ++notified; }, [] {}});
    PlayerDeviceFlags exo;
    exo.isTvDevice = true;
    exo.useExoPlayer = true;
    ControllerHarness first(exo, &mode);
    first.controller->start(first.film(QStringLiteral("A"), QStringLiteral("http://x/1.mkv")));
    EXPECT_EQ(limits, PlayerMemoryMode::kVodLimits);
    ControllerHarness second(exo, &mode);
    second.controller->start(second.film(QStringLiteral("B"), QStringLiteral("http://x/2.mkv")));
    // A player that has already entered must not be counted again, or its one dispose would leave
    // the mode on for good.
    second.controller->setMemoryMode(true); // already on: no second count
    EXPECT_EQ(mode.openCount(), 2);
    first.controller->dispose();
    // One player is still open, so the lower limits have to stay. The second dispose brings the
    // count to zero and restores the limits saved on the first entry.
    EXPECT_TRUE(mode.active());
    EXPECT_EQ(limits, PlayerMemoryMode::kVodLimits);
    second.controller->dispose();
    EXPECT_FALSE(mode.active());
    EXPECT_EQ(limits, (ImageCacheLimits{80 * 1024 * 1024, 300}));
    // Two players entered and left, but the notification came just once for the whole time.
    EXPECT_EQ(notified, 1);

    // Elsewhere nothing happens.
    PlayerMemoryMode desktop(false, {{}, [&](const ImageCacheLimits &l) { limits = l; }, {}, {}});
    // Built for a device that is not a television, so entering leaves the mode inactive.
    desktop.enter(true);
    EXPECT_FALSE(desktop.active());
}

} // namespace
} // namespace telvora::test
