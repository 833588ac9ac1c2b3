// The controller and the libmpv player together, against the test server (vo=null, ao=null).

#include "base/preferences.h"
#include "media_fixtures.h"
#include "player/mpv_media_player.h"
#include "player/player_controller.h"
#include "player/player_controls.h"
#include "player/player_memory_mode.h"
#include "shell/localization.h"
#include "support/async.h"
#include "support/http_test_server.h"
#include "support/test_certificates.h"

#include <QDir>
#include <QTemporaryFile>

#include <cstdio>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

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
    // caFile: the private trust store of https streams; empty: the system's.
    explicit RealPlayer(const QString &caFile = {})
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
        s.createPlayer = [this, caFile](const MediaPlayerConfig &config) {
            MediaPlayerConfig c = config;
            c.tlsCaFile = caFile;
            auto p = std::make_unique<MpvMediaPlayer>(c);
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
    EXPECT_GT(p.mpv->state().positionMicros, 1'000'000) << "it stalled after playing";
    EXPECT_EQ(p.controller->retryCount(), 1);
    // The stall raised the step, its first fill did not.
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
    // Six seconds in about one: ahead of the live buffer's wait even when a loaded machine
    // slows the pieces down, so the picture starts at once.
    server.route("GET", "/live/noise.ts", pacedStream(ts, 60, 15));
    RealPlayer p;
    p.startLive(server.url("/live/noise.ts"));
    ASSERT_TRUE(pumpUntil([&] { return p.controller->ready(); }));
    // Some 5 MB played.
    // The live buffer fills before the picture starts: a loaded machine takes some 20 s.
    ASSERT_TRUE(pumpUntil([&] { return p.mpv->state().positionMicros > 4'000'000; }, 60'000));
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
        // https streams are checked against the system's trust store.
        {"tls-verify", "yes"},   {"tls-ca-file", ""},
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
        for (const char *name : {"demuxer-lavf-o", "stream-lavf-o"}) {
            const QString lavf = p.read(QString::fromLatin1(name));
            EXPECT_TRUE(lavf.contains(QStringLiteral("protocol_whitelist"))) << name;
            EXPECT_FALSE(lavf.contains(QStringLiteral("file"))) << name;
        }
        p.controller->dispose();
        never.release();
    }
}

// libmpv's own scripts (its statistics page, its console, its controller, its web-video hook,
// its profile switcher) are never shown by the application: none runs beside a player. A
// message to the player's own client is delivered, so one to a script that ran would be too.
TEST(MpvPlayer, NoScriptOfLibmpvRunsBesideAPlayer)
{
    const std::pair<const char *, bool> clients[] = {{"main", true},       {"stats", false},
                                                     {"console", false},   {"osc", false},
                                                     {"ytdl_hook", false}, {"auto_profiles", false}};
    MpvMediaPlayer player(headless());
    for (const auto &[client, runs] : clients) {
        std::optional<bool> delivered;
        player.nativeCommand({QStringLiteral("script-message-to"), QString::fromLatin1(client), QStringLiteral("probe")},
                             [&delivered](bool ok) { delivered = ok; });
        ASSERT_TRUE(pumpUntil([&] { return delivered.has_value(); })) << client;
        EXPECT_EQ(*delivered, runs) << client;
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
         "-metadata:s:s:0", "language=fre", "-disposition:s:0", "default"});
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
    // Left to itself, the back-end shows the subtitles flagged default, and says which track.
    EXPECT_TRUE(pumpUntil([&] { return subtitleInForce(p.controller->tracks()) == tracks.subtitle[0].id; }));
}

// https live streams from a loopback server: only a certificate that a trusted authority made
// out for the address's host plays; any other ends at once in the error panel with its reason,
// without a reconnect and before any request is sent.
TEST(MpvPlayer, HttpsStreamPlaysOnlyWhenItsCertificateProvesItsHost)
{
    TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    setCurrentLanguageCode(QStringLiteral("en"));
    const QByteArray ts = fixtures().transportStream(3);
    struct Row {
        TestCertificate certificate;
        bool privateTrustStore;
        bool plays;
    };
    const Row rows[] = {
        {TestCertificate::trusted, true, true},
        {TestCertificate::selfSigned, true, false},
        {TestCertificate::wrongHost, true, false},
        {TestCertificate::expired, true, false},
        // The test's authority is none of the system's.
        {TestCertificate::trusted, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(TestCertificates::name(r.certificate).toStdString() +
                     (r.privateTrustStore ? " (private trust store)" : " (system trust store)"));
        HttpTestServer server(certificates.server(r.certificate));
        server.route("GET", "/live/1.ts", HttpAnswer::bytes(ts, "video/mp2t"));
        RealPlayer p(r.privateTrustStore ? certificates.caFile() : QString());
        PlayerControls controls;
        controls.setController(p.controller.get());
        p.startLive(server.url("/live/1.ts"));
        ASSERT_TRUE(pumpUntil([&] { return p.controller->ready() || p.controller->error() || p.controller->reconnecting(); },
                              15'000));
        if (r.plays) {
            EXPECT_TRUE(p.controller->ready());
            EXPECT_EQ(server.requests("/live/1.ts").size(), 1);
        } else {
            EXPECT_EQ(p.controller->errorCode(), int(PlayerError::certificateRefused));
            EXPECT_EQ(p.controller->retryCount(), 0);
            EXPECT_EQ(controls.errorText(),
                      QStringLiteral("Couldn't play this channel: its secure connection couldn't be verified (the "
                                     "server's certificate isn't valid for its address or isn't trusted)."));
            EXPECT_TRUE(server.requests().isEmpty());
        }
        p.controller->dispose();
    }
    setCurrentLanguageCode(std::nullopt);
}

// FFmpeg's own messages (here of the refused certificates) never reach the terminal, also once
// the player that started first has gone while the next one was starting.
TEST(MpvPlayer, FfmpegMessagesNeverReachTheTerminal)
{
    TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    HttpTestServer server(certificates.server(TestCertificate::selfSigned));
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    std::fflush(stderr);
    const int terminal = dup(2);
    dup2(capture.handle(), 2);
    for (int i = 0; i < 3; ++i) {
        RealPlayer p(certificates.caFile());
        p.startFilm(server.url("/movie/1.mkv"));
        EXPECT_TRUE(pumpUntil([&] { return p.controller->error().has_value(); }, 15'000));
    }
    std::fflush(stderr);
    dup2(terminal, 2);
    close(terminal);
    capture.seek(0);
    const QByteArray printed = capture.readAll();
    EXPECT_FALSE(printed.toLower().contains("certificate")) << printed.toStdString();
}

// An HLS playlist fetched over http whose segment is a local file: the file is never opened
// (a watch on it sees no open) and the film fails; the playlist with its segment on the
// network plays.
TEST(MpvPlayer, NetworkPlaylistOpensNoLocalFile)
{
    const QByteArray ts = fixtures().transportStream(3);
    QTemporaryDir dir;
    const QString canary = dir.filePath(QStringLiteral("canary.ts"));
    QFile file(canary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ts);
    file.close();
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(canary).constData(), IN_OPEN | IN_ACCESS), 0);
    const auto opened = [watch] {
        char events[4096];
        return read(watch, events, sizeof events) > 0;
    };

    const auto playlist = [](const QByteArray &segment) {
        return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\n" + segment + "\n#EXT-X-ENDLIST\n";
    };
    HttpTestServer server;
    server.route("GET", "/hls/local.m3u8",
                 HttpAnswer::bytes(playlist(QUrl::fromLocalFile(canary).toEncoded()), "application/vnd.apple.mpegurl"));
    server.route("GET", "/hls/network.m3u8", HttpAnswer::bytes(playlist("segment.ts"), "application/vnd.apple.mpegurl"));
    server.route("GET", "/hls/segment.ts", HttpAnswer::bytes(ts, "video/mp2t"));

    {
        RealPlayer p;
        p.startFilm(server.url("/hls/local.m3u8"));
        ASSERT_TRUE(pumpUntil([&] { return p.controller->error() || p.controller->ready(); }, 15'000));
        EXPECT_EQ(p.controller->errorCode(), int(PlayerError::failed));
        EXPECT_FALSE(server.requests("/hls/local.m3u8").isEmpty());
    }
    EXPECT_FALSE(opened());
    {
        RealPlayer p;
        p.startFilm(server.url("/hls/network.m3u8"));
        ASSERT_TRUE(pumpUntil([&] { return p.controller->error() || p.controller->ready(); }, 15'000));
        EXPECT_TRUE(p.controller->ready());
        EXPECT_EQ(server.requests("/hls/segment.ts").size(), 1);
    }
    // The watch does see an open.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(opened());
    close(watch);
}

} // namespace
} // namespace telvora::test
