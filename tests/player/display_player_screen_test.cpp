// Under Xvfb with libmpv: the display button's three fits on a two-colour picture, zaps that
// leave the live buffer's step, and the player screen with its controls over a real stream,
// kept as pictures for a human to look at.

#include "controller_harness.h"
#include "media_fixtures.h"
#include "player/mpv_media_player.h"
#include "player/mpv_video_item.h"
#include "player/player_controls.h"
#include "shell/display_settings.h"
#include "shell/shell_scene_fixture.h"
#include "support/async.h"
#include "support/http_test_server.h"
#include "support/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// caFile: the private trust store of https streams; empty: the system's.
PlayerServices realServices(const QString &caFile = {}, PreferenceStore *preferences = nullptr)
{
    PlayerServices s;
    s.preferences = preferences;
    s.createPlayer = [caFile](const MediaPlayerConfig &config) {
        MediaPlayerConfig c = config;
        c.audioOutput = QStringLiteral("null");
        c.tlsCaFile = caFile;
        return std::make_unique<MpvMediaPlayer>(c);
    };
    return s;
}

PlayerView filmView(const QString &url)
{
    PlayerView v;
    v.channel = {QStringLiteral("Two colours"), url};
    VodPlayback vod;
    vod.item = QStringLiteral("Two colours");
    vod.onProgress = [](qint64, qint64) {};
    v.vod = vod;
    return v;
}

bool near(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) < 60 && std::abs(qGreen(c) - g) < 60 && std::abs(qBlue(c) - b) < 60;
}

// A 128 by 64 picture, its left quarter green and the rest red, in a 200 by 200 surface:
// contained it leaves black bands above and below, covering it crops the green quarter away,
// stretched it fills the square with the quarter kept.
TEST(DisplayPlayerFit, EachFitPlacesThePictureAsItsName)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    MediaFixtures fixtures;
    const QByteArray clip = fixtures.make(
        QStringLiteral("quarter.mkv"),
        {"-f", "lavfi", "-i",
         "color=c=0x00ff00:size=32x64:rate=10:duration=20[a];color=c=0xff0000:size=96x64:rate=10:duration=20[b];"
         "[a][b]hstack",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    HttpTestServer server;
    server.route("GET", "/quarter.mkv", HttpAnswer::bytes(clip, "video/x-matroska"));

    QQuickWindow window;
    window.resize(200, 200);
    window.setColor(Qt::blue); // anything not drawn by the picture shows blue, never black
    PlayerController controller(realServices());
    controller.start(filmView(server.url("/quarter.mkv").toString()));
    MpvVideoItem item(window.contentItem());
    item.setSize(QSizeF(200, 200));
    item.setPlayer(controller.mediaPlayer());
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return controller.ready(); }));

    struct Probe {
        QPoint at;
        int r, g, b;
    };
    struct Case {
        const char *name;
        QList<Probe> probes;
    };
    const Case cases[] = {
        {"contain", {{{100, 20}, 0, 0, 0}, {{100, 180}, 0, 0, 0}, {{20, 100}, 0, 255, 0}, {{150, 100}, 255, 0, 0}}},
        {"cover", {{{100, 20}, 255, 0, 0}, {{10, 100}, 255, 0, 0}, {{190, 100}, 255, 0, 0}}},
        {"fill", {{{20, 20}, 0, 255, 0}, {{20, 180}, 0, 255, 0}, {{150, 20}, 255, 0, 0}}},
    };
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            controller.cycleFit();
        const Case &c = cases[i];
        QImage shot;
        const auto matches = [&] {
            for (const Probe &p : c.probes)
                if (!near(shot.pixel(p.at), p.r, p.g, p.b))
                    return false;
            return true;
        };
        const bool ok = pumpUntil([&] {
            item.update();
            shot = window.grabWindow();
            return !shot.isNull() && matches();
        });
        shot.save(QDir::current().filePath(QStringLiteral("display_fit_%1.png").arg(QLatin1String(c.name))));
        EXPECT_TRUE(ok) << c.name;
        for (const Probe &p : c.probes)
            EXPECT_TRUE(near(shot.pixel(p.at), p.r, p.g, p.b))
                << c.name << " at " << p.at.x() << "," << p.at.y() << " is " << std::hex << shot.pixel(p.at);
    }
    controller.dispose();
}

// The lowest row of a picture with a light pixel (the subtitles over a black film), -1 for none.
int lowestLightRow(const QImage &shot)
{
    for (int y = shot.height() - 1; y >= 0; --y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 160)
                return y;
    return -1;
}

// Subtitles over a black film: while the control bar shows they are drawn above it, and go
// back down when it hides.
TEST(DisplayPlayerSubtitles, KeepAboveTheBarWhileItShows)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    MediaFixtures fixtures;
    QFile srt(fixtures.path(QStringLiteral("long.srt")));
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:30,000\nSubtitle\n");
    srt.close();
    const QByteArray clip = fixtures.make(
        QStringLiteral("black-subtitled.mkv"),
        {"-f", "lavfi", "-i", "color=c=black:size=320x240:rate=10:duration=30", "-i", srt.fileName(), "-map", "0",
         "-map", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:s", "srt",
         "-disposition:s:0", "default"});
    ASSERT_FALSE(clip.isEmpty());
    HttpTestServer server;
    server.route("GET", "/sub.mkv", HttpAnswer::bytes(clip, "video/x-matroska"));

    QQuickWindow window;
    window.resize(320, 240);
    PlayerController controller(realServices());
    controller.start(filmView(server.url("/sub.mkv").toString()));
    MpvVideoItem item(window.contentItem());
    item.setSize(QSizeF(320, 240));
    item.setPlayer(controller.mediaPlayer());
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return controller.ready(); }));

    PlayerControls controls;
    controls.setController(&controller);
    const auto lowest = [&] {
        item.update();
        return lowestLightRow(window.grabWindow());
    };
    int bottom = -1;
    ASSERT_TRUE(pumpUntil([&] { return (bottom = lowest()) > 0; })) << "no subtitle drawn";
    EXPECT_GT(bottom, 240 - 40) << "near the bottom";
    controls.setSubtitleLift(100.0 / 240); // the bar over the lowest 100 pixels, and the controls show
    EXPECT_TRUE(pumpUntil([&] { return (bottom = lowest()) > 0 && bottom < 240 - 100; })) << bottom;
    controller.hideControls();
    EXPECT_TRUE(pumpUntil([&] { return (bottom = lowest()) > 240 - 40; })) << bottom;
    controller.dispose();
}

// A channel and six zaps over live streams drawn as in the app: each shows its picture, then
// waits for its first fill, which ends once the test lets the rest of the stream come. None of
// those fills is a stall, so the stored buffer step stays at 1.
TEST(DisplayPlayerLiveBuffer, ZapsLeaveTheStoredStep)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    MediaFixtures fixtures;
    constexpr int kSeconds = 20;
    const QByteArray ts = fixtures.steadyTransportStream(kSeconds);
    ASSERT_FALSE(ts.isEmpty());
    HttpTestServer server;
    constexpr int kChannels = 7;
    std::vector<HttpGate> fills(kChannels);
    const auto path = [](int channel) { return "/live/" + QByteArray::number(channel) + ".ts"; };
    const auto url = [&](int channel) { return server.url(path(channel)).toString(); };
    for (int channel = 0; channel < kChannels; ++channel)
        server.route("GET", path(channel), heldFirstFill(ts, ts.size() / kSeconds, fills[channel]));

    QQuickWindow window;
    window.resize(320, 240);
    MemoryPreferenceStore prefs;
    PlayerController controller(realServices({}, &prefs));
    controller.start(ControllerHarness::live(url(0)));
    MpvVideoItem item(window.contentItem());
    item.setSize(QSizeF(320, 240));
    item.setPlayer(controller.mediaPlayer());
    window.show();
    std::optional<qint64> position; // since the channel's first fill began
    QObject::connect(controller.mediaPlayer(), &MediaPlayer::positionChanged, [&](qint64 us) { position = us; });
    for (int channel = 0; channel < kChannels; ++channel) {
        SCOPED_TRACE(channel);
        if (channel > 0)
            controller.update(ControllerHarness::live(url(channel)));
        ASSERT_TRUE(pumpUntil([&] { return controller.ready() && controller.buffering(); }, 30'000));
        position.reset();
        fills[channel].release();
        ASSERT_TRUE(pumpUntil([&] { return !controller.buffering() && position > 1'000'000; }, 30'000));
    }
    EXPECT_EQ(prefs.getInt(kLiveBufferStepKey).value_or(1), 1);
    EXPECT_EQ(server.requests().size(), kChannels);
    controller.dispose();
}

class DisplayPlayerScreen : public ShellSceneTest {
protected:
    void TearDown() override
    {
        scene.reset();
        app.setLanguageHolder(nullptr);
        setCurrentLanguageCode(std::nullopt);
        ShellSceneTest::TearDown();
    }
    MemoryPreferenceStore prefs;
    LanguageHolder language{prefs};
};

// The live player embedded at 960 by 540 over a real stream with its controls up, then in
// full screen with the channel panel open, in both languages.
TEST_F(DisplayPlayerScreen, ControlsOverARealStream)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    setAppScheduler(nullptr);
    setAppClock(nullptr);
    app.setLanguageHolder(&language);
    MediaFixtures fixtures;
    const QByteArray clip = fixtures.film(30);
    ASSERT_FALSE(clip.isEmpty());
    HttpTestServer server;
    server.route("GET", "/live.mkv", HttpAnswer::bytes(clip, "video/x-matroska"));

    for (const char *lang : {"en", "fr"}) {
        language.setLanguage(QString::fromLatin1(lang));
        QByteArray rows;
        for (int i = 1; i <= 12; ++i)
            rows += "ListElement { name: \"Channel " + QByteArray::number(i) + "\" }\n";
        const QByteArray items = R"(
            PlayerView {
                objectName: "playerView"
                anchors.fill: parent
                autoStart: false
                channelName: "Channel 3"
                channelCategory: "News"
                channelUrl: ")" + server.url("/live.mkv").toString().toUtf8() + R"("
                channelCount: 12
                currentChannelIndex: 2
                hasBack: true
                channelModel: ListModel { )" + rows + R"( }
                nowNextDelegate: Component {
                    Text { text: "20:00  Evening news"; color: "white"; font.pixelSize: 14 }
                }
            }
            FullscreenHost { objectName: "host"; anchors.fill: parent; drivesWindow: false }
        )";
        ASSERT_TRUE(scene.load(items, "import Telvora.Shell\nimport Telvora.Player\n", 960, 540));
        PlayerController controller(realServices());
        QQuickItem *view = scene.item(QStringLiteral("playerView"));
        view->setProperty("controller", QVariant::fromValue(&controller));
        QMetaObject::invokeMethod(view, "start");
        ASSERT_TRUE(pumpUntil([&] { return controller.ready() && controller.playing(); }, 20'000));
        QImage shot;
        // The picture under the controls: not the black of a missing frame.
        ASSERT_TRUE(pumpUntil([&] {
            shot = scene.window->grabWindow();
            const QRgb c = shot.pixel(480, 270);
            return qRed(c) + qGreen(c) + qBlue(c) > 60;
        }));
        shot.save(QDir::current().filePath(QStringLiteral("display_player_%1.png").arg(QLatin1String(lang))));

        auto *controls = view->property("controls").value<PlayerControls *>();
        controls->openTracksSheet();
        ASSERT_TRUE(pumpUntil([&] { return scene.item(QStringLiteral("trackRow-0")) != nullptr; }));
        QTest::qWait(300);
        scene.window->grabWindow().save(
            QDir::current().filePath(QStringLiteral("display_player_tracks_%1.png").arg(QLatin1String(lang))));
        QTest::keyClick(scene.window, Qt::Key_Escape);
        ASSERT_TRUE(pumpUntil([&] { return !controls->tracksSheetOpen(); }));
        controls->toggleFullscreen();
        controller.setChannelPanelOpen(true);
        ASSERT_TRUE(pumpUntil([&] { return scene.item(QStringLiteral("channelPanelList")) != nullptr; }));
        QTest::qWait(300);
        shot = scene.window->grabWindow();
        shot.save(QDir::current().filePath(QStringLiteral("display_player_panel_%1.png").arg(QLatin1String(lang))));
        EXPECT_TRUE(scene.item(QStringLiteral("panelCurrentChannel"))->hasActiveFocus());
        controller.dispose();
        scene.reset();
    }
}

// A live https stream whose server's certificate signed itself: the error panel over the
// player names the reason, in both languages; kept as pictures.
TEST_F(DisplayPlayerScreen, RefusedCertificateShowsItsReason)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    setAppScheduler(nullptr);
    setAppClock(nullptr);
    app.setLanguageHolder(&language);
    TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    HttpTestServer server(certificates.server(TestCertificate::selfSigned));
    const struct {
        const char *lang;
        const char *reason;
    } cases[] = {
        {"en", "Couldn't play this channel: its secure connection couldn't be verified (the server's certificate "
               "isn't valid for its address or isn't trusted)."},
        {"fr", "Impossible de lire cette chaîne : sa connexion sécurisée n'a pas pu être vérifiée (le certificat du "
               "serveur n'est pas valide pour son adresse ou n'est pas reconnu)."},
    };
    for (const auto &c : cases) {
        language.setLanguage(QString::fromLatin1(c.lang));
        const QByteArray items = R"(
            PlayerView {
                objectName: "playerView"
                anchors.fill: parent
                autoStart: false
                channelName: "Channel 3"
                channelUrl: ")" + server.url("/live/3.ts").toString().toUtf8() + R"("
            }
        )";
        ASSERT_TRUE(scene.load(items, "import Telvora.Shell\nimport Telvora.Player\n", 960, 540));
        PlayerController controller(realServices(certificates.caFile()));
        QQuickItem *view = scene.item(QStringLiteral("playerView"));
        view->setProperty("controller", QVariant::fromValue(&controller));
        QMetaObject::invokeMethod(view, "start");
        ASSERT_TRUE(pumpUntil([&] { return scene.item(QStringLiteral("errorText")) != nullptr; }, 20'000));
        QQuickItem *text = scene.item(QStringLiteral("errorText"));
        EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.reason));
        // Wrapped inside the player, not run off its sides.
        const QRectF shown = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), 960);
        EXPECT_GT(text->property("lineCount").toInt(), 1);
        QTest::qWait(300);
        scene.window->grabWindow().save(
            QDir::current().filePath(QStringLiteral("display_player_certificate_%1.png").arg(QLatin1String(c.lang))));
        controller.dispose();
        scene.reset();
    }
}

} // namespace
} // namespace telvora::test
