// The controller and the libmpv player together, against the test server (vo=null, ao=null).

#include "base/preferences.h"
#include "media_fixtures.h"
#include "player/mpv_media_player.h"
#include "player/player_controller.h"
#include "player/player_memory_mode.h"
#include "support/async.h"
#include "support/http_test_server.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace telvora::test {
namespace {

using namespace std::chrono_literals;

MediaFixtures &fixtures()
{
    static MediaFixtures f;
    return f;
}

MediaPlayerConfig headless()
{
    MediaPlayerConfig c;
    c.videoOutput = QStringLiteral("null");
    c.audioOutput = QStringLiteral("null");
    return c;
}

class RealPlayer {
public:
    RealPlayer()
    {
        PlayerServices s;
        s.preferences = &prefs;
        s.memoryMode = &noMemoryMode;
        s.timings.liveStartWatchdog = 8s;
        s.timings.vodStartWatchdog = 8s;
        s.timings.retryPauses = {100ms, 200ms, 300ms};
        s.timings.stall = 1s;
        s.videoOutput = QStringLiteral("null");
        s.audioOutput = QStringLiteral("null");
        s.createPlayer = [this](const MediaPlayerConfig &config) {
            auto p = std::make_unique<MpvMediaPlayer>(config);
            mpv = p.get();
            return p;
        };
        controller = std::make_unique<PlayerController>(s);
    }

    void startLive(const QUrl &url) { controller->start(view(url)); }
    void startFilm(const QUrl &url, std::optional<qint64> start = {})
    {
        PlayerView v = view(url);
        VodPlayback vod;
        vod.startMicros = start;
        vod.onProgress = [this](qint64 p, qint64 d) { progress.emplace_back(p, d); };
        vod.onFinished = [this]() { ++finished; };
        v.vod = vod;
        controller->start(v);
    }

    QString read(const QString &name)
    {
        QString value;
        bool done = false;
        mpv->readNativeProperty(name, [&](const QString &text) {
            value = text;
            done = true;
        });
        pumpUntil([&] { return done; });
        return value;
    }

    MemoryPreferenceStore prefs;
    PlayerMemoryMode noMemoryMode{false, {}};
    MpvMediaPlayer *mpv = nullptr;
    std::vector<std::pair<qint64, qint64>> progress;
    int finished = 0;
    std::unique_ptr<PlayerController> controller;

private:
    static PlayerView view(const QUrl &url)
    {
        PlayerView v;
        v.channel = {QStringLiteral("Item"), url.toString()};
        return v;
    }
};

TEST(MpvPlayer, FilmPlaysToItsEndAndKeepsItsLastPosition)
{
    HttpTestServer server;
    server.route("GET", "/movie/1.mkv", HttpAnswer::bytes(fixtures().film(2), "video/x-matroska"));
    RealPlayer p;
    p.startFilm(server.url("/movie/1.mkv"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }));
    EXPECT_TRUE(pumpUntil([&] { return p.controller->durationMicros() > 1'500'000; }));
    ASSERT_TRUE(pumpUntil([&] { return p.finished == 1; }));
    EXPECT_EQ(p.controller->errorCode(), -1);
    EXPECT_GT(p.controller->positionMicros(), 1'500'000); // not 0 after the unload
    const qint64 position = p.controller->positionMicros();
    p.progress.clear();
    p.controller->dispose();
    ASSERT_EQ(p.progress.size(), 1u);
    EXPECT_EQ(p.progress[0].first, position);
}

TEST(MpvPlayer, FilmWithNoUsableAudioDeviceStillFinishes)
{
    HttpTestServer server;
    server.route("GET", "/movie/2.mkv", HttpAnswer::bytes(fixtures().film(2), "video/x-matroska"));
    MediaPlayerConfig config = headless();
    // An audio output that cannot open: a sound file in a folder that does not exist.
    config.audioOutput = QStringLiteral("pcm");
    auto player = std::make_unique<MpvMediaPlayer>(config);
    player->setNativeProperty(QStringLiteral("ao-pcm-file"), fixtures().path(QStringLiteral("missing/sound.wav")), {});
    QStringList errors;
    QObject::connect(player.get(), &MediaPlayer::errorOccurred, [&](const QString &m) { errors << m; });
    player->open(server.url("/movie/2.mkv").toString(), {}, {});
    ASSERT_TRUE(pumpUntil([&] { return player->state().completed || !errors.isEmpty(); }, 15'000));
    EXPECT_TRUE(player->state().completed);
    EXPECT_EQ(errors, QStringList());
    EXPECT_GT(player->state().positionMicros, 1'500'000);
}

TEST(MpvPlayer, MissingFilmFails)
{
    HttpTestServer server;
    RealPlayer p;
    p.startFilm(server.url("/movie/404.mkv"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->error().has_value(); }));
    EXPECT_EQ(*p.controller->error(), PlayerError::failed);
    EXPECT_FALSE(p.controller->reconnecting());
}

TEST(MpvPlayer, StartPositionIsHonoured)
{
    HttpTestServer server;
    server.route("GET", "/movie/4.mkv", HttpAnswer::bytes(fixtures().film(4), "video/x-matroska"));
    auto player = std::make_unique<MpvMediaPlayer>(headless());
    // The test server answers no byte ranges; this lets libmpv seek inside what it has read.
    player->setNativeProperty(QStringLiteral("force-seekable"), QStringLiteral("yes"), {});
    std::vector<qint64> positions;
    QObject::connect(player.get(), &MediaPlayer::positionChanged, [&](qint64 us) { positions.push_back(us); });
    player->open(server.url("/movie/4.mkv").toString(), 2'000'000, {});
    ASSERT_TRUE(pumpUntil([&] { return !positions.empty() && positions.back() > 2'300'000; }));
    for (qint64 us : positions)
        EXPECT_GE(us, 1'800'000);
}

TEST(MpvPlayer, LiveStreamThatStallsReconnectsAndPlaysAgain)
{
    const QByteArray ts = fixtures().transportStream(6);
    HttpTestServer server;
    routeStallingLiveStream(server, "/live/1.ts", ts);
    RealPlayer p;
    bool sawBuffering = false;
    QObject::connect(p.controller.get(), &PlayerController::stateChanged, [&] {
        sawBuffering = sawBuffering || (p.controller->buffering() && p.controller->ready());
    });
    p.startLive(server.url("/live/1.ts"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }, 15'000));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->reconnecting(); }, 15'000));
    EXPECT_TRUE(sawBuffering);
    EXPECT_EQ(p.controller->retryCount(), 1);
    EXPECT_EQ(p.prefs.getInt(kLiveBufferStepKey), 2);
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }, 15'000));
    EXPECT_EQ(p.controller->retryCount(), 0);
    EXPECT_EQ(server.requests("/live/1.ts").size(), 2);
}

TEST(MpvPlayer, ClosedLiveStreamReconnects)
{
    HttpTestServer server;
    server.route("GET", "/live/2.ts", HttpAnswer::bytes(fixtures().transportStream(1), "video/mp2t"));
    RealPlayer p;
    p.startLive(server.url("/live/2.ts"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->reconnecting(); }));
    EXPECT_TRUE(server.waitForRequests("/live/2.ts", 2));
}

// What a live stream has played is let go beyond its 2 MiB back buffer. libmpv lets the back
// buffer borrow the part of the forward one left unused, which a live stream leaves nearly
// whole: the back buffer kept the last 50 MB played, and the app grew by some 5 MB a minute for
// its first ten minutes on a channel.
TEST(MpvPlayer, LiveStreamKeepsNoMoreOfWhatItPlayedThanItsBackBuffer)
{
    // Picture noise barely compresses: some 1.3 MB a second.
    const QByteArray ts = fixtures().make(
        QStringLiteral("noise.ts"),
        {"-f", "lavfi", "-i", "nullsrc=s=320x180:r=25:d=6,geq=lum='random(1)*255':cb=128:cr=128", "-f", "lavfi", "-i",
         "sine=duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-qp", "20", "-g", "25", "-pix_fmt", "yuv420p",
         "-c:a", "aac", "-f", "mpegts"});
    ASSERT_GT(ts.size(), 6'000'000);
    HttpTestServer server;
    // Six seconds in three.
    server.route("GET", "/live/noise.ts", pacedStream(ts, 60, 50));
    RealPlayer p;
    p.startLive(server.url("/live/noise.ts"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }));
    // Some 5 MB played.
    ASSERT_TRUE(pumpUntil([&] { return p.mpv->state().positionMicros > 4'000'000; }, 20'000));
    const QJsonObject cache = QJsonDocument::fromJson(p.read(QStringLiteral("demuxer-cache-state")).toUtf8()).object();
    ASSERT_TRUE(cache.contains(QStringLiteral("total-bytes")));
    const double played = cache.value(QStringLiteral("total-bytes")).toDouble() - cache.value(QStringLiteral("fw-bytes")).toDouble();
    EXPECT_LE(played, 2.5 * 1024 * 1024); // 2 MiB, and some slack for the packets libmpv drops at a time
}

TEST(MpvPlayer, EveryOptionReadsBack)
{
    struct Row {
        bool live;
        std::optional<qint64> storedStep;
        QList<std::pair<QString, QString>> values;
    };
    const QList<std::pair<QString, QString>> common = {
        {"cache", "yes"},        {"network-timeout", "15.000000"}, {"cache-pause-initial", "yes"},
        {"framedrop", "decoder+vo"}, {"ytdl", "no"},                {"load-scripts", "no"},
        {"config", "no"},        {"hwdec", "auto-safe"},           {"demuxer-max-bytes", "50331648"},
    };
    const Row rows[] = {
        {true, std::nullopt, {{"demuxer-readahead-secs", "20.000000"}, {"demuxer-max-back-bytes", "2097152"},
                              {"cache-pause-wait", "2.000000"}}},
        {true, 4, {{"cache-pause-wait", "8.000000"}}},
        {false, std::nullopt, {{"demuxer-readahead-secs", "60.000000"}, {"demuxer-max-back-bytes", "16777216"},
                               {"cache-pause-wait", "15.000000"}}},
    };
    for (const Row &r : rows) {
        HttpTestServer server;
        HttpGate never;
        server.route("GET", "/held", HttpAnswer::bytes("x").heldBy(never));
        RealPlayer p;
        if (r.storedStep)
            p.prefs.setInt(kLiveBufferStepKey, *r.storedStep);
        if (r.live)
            p.startLive(server.url("/held"));
        else
            p.startFilm(server.url("/held"));
        ASSERT_TRUE(server.waitForRequests(1)); // the open comes after the configuration
        for (const auto &[name, value] : common + r.values)
            EXPECT_EQ(p.read(name), value) << name.toStdString();
        EXPECT_TRUE(p.read(QStringLiteral("demuxer-lavf-o")).contains(QStringLiteral("protocol_whitelist")));
        p.controller->dispose();
        never.release();
    }
}

TEST(MpvPlayer, RejectsAddressesOutsideHttpHttpsUdpRtp)
{
    const char *rejected[] = {"file:///etc/passwd", "/etc/passwd", "ftp://127.0.0.1/a.ts", "av://lavfi:testsrc",
                              "lavfi://testsrc", "edl://a;b", "memory://abc", "fd://0", "smb://h/a",
                              "http:///nohost", "ytdl://x", "", "rtmp://127.0.0.1/live"};
    HttpTestServer server;
    auto player = std::make_unique<MpvMediaPlayer>(headless());
    for (const char *url : rejected) {
        SCOPED_TRACE(url);
        std::optional<bool> accepted;
        QString error;
        auto c = QObject::connect(player.get(), &MediaPlayer::errorOccurred, [&](const QString &m) { error = m; });
        player->open(QString::fromUtf8(url), {}, [&](bool ok) { accepted = ok; });
        ASSERT_TRUE(pumpUntil([&] { return accepted.has_value() && !error.isEmpty(); }));
        EXPECT_FALSE(*accepted);
        QObject::disconnect(c);
    }
    for (const char *url : {"http://h/a", "HTTPS://h/a", "udp://239.0.0.1:1234", "rtp://239.0.0.1:5004"})
        EXPECT_TRUE(MpvMediaPlayer::isAllowedUrl(QString::fromLatin1(url))) << url;
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(MpvPlayer, TwoAudioTracksAndASubtitleWithTheStoredLanguage)
{
    QFile srt(fixtures().path(QStringLiteral("subs.srt")));
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:02,000\nBonjour\n");
    srt.close();
    const QByteArray mkv = fixtures().make(
        QStringLiteral("tracks.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i", "sine=duration=2",
         "-f", "lavfi", "-i", "sine=frequency=880:duration=2", "-i", srt.fileName(), "-map", "0", "-map", "1", "-map",
         "2", "-map", "3", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-ac", "2", "-c:s", "srt",
         "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre", "-metadata:s:a:1", "title=VFF 5.1",
         "-metadata:s:s:0", "language=fre"});
    HttpTestServer server;
    server.route("GET", "/movie/tracks.mkv", HttpAnswer::bytes(mkv, "video/x-matroska"));
    RealPlayer p;
    p.prefs.setString(kAudioLanguageKey, QStringLiteral("fr"));
    p.startFilm(server.url("/movie/tracks.mkv"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->tracks().audio.size() == 2; }));
    const MediaTracks tracks = p.controller->tracks();
    ASSERT_EQ(tracks.subtitle.size(), 1);
    // Matroska keeps only the channel count, which libmpv writes as "unknown2".
    EXPECT_EQ(audioTrackLabel(tracks.audio[0], 1), QStringLiteral("English · unknown2"));
    EXPECT_EQ(audioTrackLabel(tracks.audio[1], 2), QStringLiteral("Français · VFF 5.1 · unknown2"));
    EXPECT_EQ(subtitleTrackLabel(tracks.subtitle[0], 1), QStringLiteral("Français"));
    EXPECT_EQ(p.mpv->state().tracks.currentAudio, QStringLiteral("2"));
    EXPECT_TRUE(pumpUntil([&] { return p.read(QStringLiteral("aid")) == QLatin1String("2"); }));
    EXPECT_EQ(p.mpv->state().tracks.currentSubtitle, QStringLiteral("auto"));
}

} // namespace
} // namespace telvora::test
