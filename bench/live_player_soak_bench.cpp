// A long live session: the stand-in's live channels (tools/telvora-demo, in a process of its own
// so that its memory does not count) played through the player the live pages use: its
// controller over libmpv with the options it sets, drawn through libmpv's OpenGL render API as
// the video item does, into an offscreen framebuffer. Five zaps first, each timed from the new
// channel given to the controller to its first picture drawn; then one channel for minutes,
// with the resident memory's slope after a warm-up in which the player's bounded buffers fill.

#include "goals.h"
#include "offscreen_video_surface.h"
#include "process_memory.h"
#include "stand_in_panel.h"

#include "player/mpv_media_player.h"
#include "player/player_controller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace telvora;

namespace {

constexpr int kFirstChannel = 1;
constexpr int kZaps = 5;
constexpr int kWarmUpSeconds = 120;
constexpr int kMeasuredSeconds = 180;
constexpr int kSampleSeconds = 5;
// The picture of a 1280 × 720 window in full screen; the live preview's is about a third of it.
constexpr int kSurfaceWidth = 1280;
constexpr int kSurfaceHeight = 720;

// Runs events until `done` holds; false after `timeoutMs`.
bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// Asks for each stream and waits for its first bytes: the stand-in makes a channel's clip on its
// first request, which no zap should wait for.
bool clipsMade(const QStringList &urls)
{
    QNetworkAccessManager network;
    for (const QString &url : urls) {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
        const bool answered = pumpUntil([&] { return reply->bytesAvailable() > 0 || reply->isFinished(); }, 180'000);
        const bool ok = answered && reply->bytesAvailable() > 0;
        reply->abort();
        reply->deleteLater();
        if (!ok)
            return false;
    }
    return true;
}

PlayerView liveView(const QString &url)
{
    PlayerView view;
    view.channel = {QStringLiteral("Channel"), url};
    view.onChannelSelected = [](const PlayerChannel &) {};
    return view;
}

// Least squares over (seconds, MB): MB per minute.
double slopePerMinute(const std::vector<std::pair<double, double>> &samples)
{
    const double n = double(samples.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &[x, y] : samples) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d * 60.0 : 0;
}

} // namespace

static void LivePlayerSoak(benchmark::State &state)
{
    bench::StandInPanel standIn;
    const QString panel = standIn.start(20) ? standIn.panelOrigin : QString();
    if (panel.isEmpty()) {
        state.SkipWithError("telvora-demo did not start");
        return;
    }
    QStringList urls;
    for (int i = 0; i <= kZaps; ++i)
        urls.append(panel + QStringLiteral("/live/demo/demo-panel/%1.ts").arg(kFirstChannel + i));
    if (!clipsMade(urls)) {
        state.SkipWithError("the stand-in served no live stream (is ffmpeg installed?)");
        return;
    }
    bench::OffscreenVideoSurface surface(kSurfaceWidth, kSurfaceHeight);
    if (!surface.error().isEmpty()) {
        state.SkipWithError(surface.error().toStdString().c_str());
        return;
    }

    std::vector<double> zaps;
    std::vector<std::pair<double, double>> samples;
    double resident = 0, framesPerSecond = 0;
    int stalls = 0;
    for (auto _ : state) {
        PlayerServices services = appPlayerServices();
        // No sound device here; the app falls back to the same silent output without one.
        services.audioOutput = QStringLiteral("null");
        PlayerController controller(services);
        controller.start(liveView(urls[0]));
        auto *player = qobject_cast<MpvMediaPlayer *>(controller.mediaPlayer());
        if (!player || !surface.attach(player->core())) {
            state.SkipWithError("libmpv gave no render context");
            return;
        }
        QObject::connect(player, &MediaPlayer::bufferingChanged, [&](bool buffering) { stalls += buffering ? 1 : 0; });
        // A picture of the stream now given: the controller counts it as playing and a new
        // frame is drawn after that.
        const auto picture = [&] {
            if (!pumpUntil([&] { return controller.ready(); }, 60'000))
                return false;
            const qint64 frames = surface.framesDrawn();
            return pumpUntil([&] { return surface.framesDrawn() > frames; }, 30'000);
        };
        if (!picture()) {
            state.SkipWithError("the first channel never showed a picture");
            return;
        }
        for (int i = 1; i <= kZaps; ++i) {
            // A look at each channel before the next.
            pumpFor(2'000);
            QElapsedTimer zap;
            zap.start();
            controller.update(liveView(urls[i]));
            if (!picture()) {
                state.SkipWithError("a zap never showed a picture");
                return;
            }
            zaps.push_back(double(zap.nsecsElapsed()) / 1e6);
        }

        stalls = 0;
        QElapsedTimer soak;
        soak.start();
        const qint64 framesBefore = surface.framesDrawn();
        for (int at = kSampleSeconds; at <= kWarmUpSeconds + kMeasuredSeconds; at += kSampleSeconds) {
            pumpUntil([&] { return soak.elapsed() >= at * 1000; }, kSampleSeconds * 2'000);
            if (at > kWarmUpSeconds)
                samples.emplace_back(double(soak.elapsed()) / 1000.0, bench::residentMemoryMb());
        }
        framesPerSecond = double(surface.framesDrawn() - framesBefore) / (double(soak.elapsed()) / 1000.0);
        resident = bench::residentMemoryMb();
        surface.detach();
        controller.dispose();
    }
    std::sort(zaps.begin(), zaps.end());
    state.counters["rss_slope_MB_per_min"] = slopePerMinute(samples);
    state.counters["resident_MB"] = resident;
    state.counters["zap_to_picture_ms"] = zaps[(zaps.size() - 1) / 2];
    state.counters["zap_to_picture_max_ms"] = zaps.back();
    state.counters["frames_per_s"] = framesPerSecond;
    state.counters["stalls"] = stalls;
}
// Five minutes long: one run, its slope fitted over 36 samples.
BENCHMARK(LivePlayerSoak)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();
static telvora::bench::Goal soakSlopeGoal("LivePlayerSoak/rss_slope_MB_per_min",
                                          "< 0.5 (from 120 s to 300 s of one live channel)");
static telvora::bench::Goal soakResidentGoal("LivePlayerSoak/resident_MB", "reported; the whole bench process");
static telvora::bench::Goal zapGoal("LivePlayerSoak/zap_to_picture_ms",
                                    "reported; median of 5 zaps, the new channel given to the first frame drawn");
static telvora::bench::Goal zapMaxGoal("LivePlayerSoak/zap_to_picture_max_ms", "reported");
static telvora::bench::Goal soakFramesGoal("LivePlayerSoak/frames_per_s", "about 25, the stand-in's frame rate");
static telvora::bench::Goal soakStallsGoal("LivePlayerSoak/stalls", "reported; pauses to refill the cache");
