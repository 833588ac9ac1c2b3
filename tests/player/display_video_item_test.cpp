// Under Xvfb: the video surface shows a known picture (red above blue, so a flipped picture
// fails too); a screenshot is kept for a human to look at.

#include "media_fixtures.h"
#include "player/mpv_media_player.h"
#include "player/mpv_video_item.h"
#include "support/async.h"
#include "support/http_test_server.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

TEST(DisplayMpvVideoItem, ShowsTheTestPattern)
{
    // Qt wants the graphics API chosen before the first QQuickWindow is constructed.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    MediaFixtures fixtures;
    // Two 160 by 60 halves stack to 160 by 120, the same shape as the 320 by 240 item. Scaled by
    // two, red covers rows 0 to 119 and blue rows 120 to 239, with no bands at the edges.
    const QByteArray red = fixtures.make(
        QStringLiteral("red.mkv"),
        {"-f", "lavfi", "-i",
         "color=c=red:size=160x60:rate=10:duration=5[a];color=c=blue:size=160x60:rate=10:duration=5[b];[a][b]vstack",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    HttpTestServer server;
    server.route("GET", "/red.mkv", HttpAnswer::bytes(red, "video/x-matroska"));

    QQuickWindow window;
    window.resize(320, 240);
    MpvVideoItem item(window.contentItem());
    item.setSize(QSizeF(320, 240));
    MediaPlayerConfig config;
    config.audioOutput = QStringLiteral("null");
    MpvMediaPlayer player(config);
    ASSERT_TRUE(player.waitsForSurface());
    item.setPlayer(&player);
    bool opened = false;
    // Opened before the window is shown, so this load has to wait until the item can provide a
    // surface.
    player.open(server.url("/red.mkv").toString(), {}, [&](bool ok) { opened = ok; });
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return !player.waitsForSurface(); })); // the first load waited for the surface
    ASSERT_TRUE(pumpUntil([&] { return opened && player.state().positionMicros > 500'000; }));

    QImage shot;
    // The limits leave room for the colour shifts of lossy yuv420p video.
    const auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    const auto isBlue = [](QRgb c) { return qBlue(c) > 200 && qGreen(c) < 60 && qRed(c) < 60; };
    // A moving position does not prove that a frame has reached the window, so it redraws and
    // grabs until both halves match. The last grab stays in shot for the checks below.
    EXPECT_TRUE(pumpUntil([&] {
        item.update();
        shot = window.grabWindow();
        return !shot.isNull() && isRed(shot.pixel(160, 40)) && isBlue(shot.pixel(160, 200));
    }));
    shot.save(QDir::current().filePath(QStringLiteral("display_video_item.png")));
    // Points near opposite corners fail if the picture is shrunk or has bands, which the two
    // centre points could miss.
    EXPECT_TRUE(isRed(shot.pixel(10, 10)));
    EXPECT_TRUE(isBlue(shot.pixel(310, 230)));
    player.dispose();
}

} // namespace
} // namespace telvora::test
