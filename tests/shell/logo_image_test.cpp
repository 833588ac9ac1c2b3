/*
 * Checks the path of a logo from downloaded bytes to the screen: choosing a decode width, decoding
 * within limits, caching the decoded picture and showing it in a LogoImage item. The plain tests
 * call the width, text, decode and cache functions directly with made-up pictures. The
 * LogoImageView tests join the parts, with a local server feeding the item and the placeholder
 * standing in until a picture is ready. They share process-wide state, namely the decoded image
 * cache, the memory mode flag and the fetch records, which the fixture clears around each test.
 */
#include "base/platform_services.h"
#include "shell/app.h"
#include "shell/ui/decoded_image_cache.h"
#include "shell/ui/logo_cache.h"
#include "shell/ui/logo_fetch.h"
#include "shell/ui/logo_image.h"
#include "support/async.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpGate;
using telvora::test::HttpTestServer;
using telvora::test::pumpUntil;

namespace {

// QBuffer writes straight into the array, so the bytes are complete on return without closing it
// first.
QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The CRC-32 that PNG uses, taken bit by bit from the low end, with the register inverted at the
// start and at the end. The nine characters "123456789" give 0xcbf43926, a handy check after a
// change.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims other dimensions (its IHDR checksum made right again).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png = encoded(filled(2, 2, Qt::red));
    // Writes four bytes with the highest first, as PNG stores its numbers: 60,000 is 0x0000ea60
    // and becomes 00 00 ea 60.
    auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, width);
    put(20, height);
    // The checksum comes last because it covers both numbers just written. It spans 17 bytes from
    // offset 12, the 4 of the chunk type and the 13 of the header data, and is stored right behind
    // them at 12 + 17 = 29. With a wrong checksum a reader could reject the file for that, and the
    // size limit would go untested.
    put(29, crc32(png.mid(12, 17)));
    return png;
}

} // namespace

// The drawn width times the pixel ratio is raised to a multiple of 32 and then capped by the
// decode width. Nearby sizes thus share one decode: with a decode width of 96 and a ratio of 1,
// widths from 65 to 96 all give 96.
TEST(LogoImage, DecodeWidthFollowsTheDrawnWidth)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int decodeWidth;
        double available;
        double dpr;
        int expected;
    };
    // The cap itself is not rounded: 300 at a ratio of 2 is 600, which would go up to 608 and is
    // cut back to 600. Zero, negative, infinite and NaN widths fall back to the decode width. NaN
    // needs its own care, since every ordered comparison with it is false.
    const Case cases[] = {
        {96, 40, 1.5, 64},   // 60 physical pixels, raised to 64
        {96, 40, 3, 96},     // 128 capped by the decode width
        {96, 64, 1, 64},     // already a multiple of 32
        {96, 65, 1, 96},     // 65 raised to 96
        {600, 300, 2, 600},
        {96, 0, 2, 96},      // no width known yet
        {96, inf, 2, 96},
        {96, std::nan(""), 2, 96},
        {96, -10, 2, 96},
        {0, 40, 1, 1},       // clamped, never zero
        {-5, 40, 1, 1},
        {1'000'000, 1'000'000, 4, kMaxLogoDecodeWidth},
    };
    for (const Case &c : cases)
        EXPECT_EQ(logoDecodeWidth(c.decodeWidth, c.available, c.dpr), c.expected)
            << c.decodeWidth << " " << c.available << " " << c.dpr;
}

TEST(LogoImage, PlaceholderTextIsTheFirstTwoCodePoints)
{
    // The last name begins with a character that QString stores as two units, so taking two units
    // would return it alone, without the B. Its literal is split before "bc" because those letters
    // are hex digits and would be read as part of the \x80 escape.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  bbc one "), QStringLiteral("BB")},
        {QStringLiteral("x"), QStringLiteral("X")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral(" \t "), QStringLiteral("?")},
        {QStringLiteral("éa"), QStringLiteral("ÉA")},
        // A character outside the basic plane is one code point, never half of one.
        {QString::fromUtf8("\xF0\x9D\x90\x80" "bc"), QString::fromUtf8("\xF0\x9D\x90\x80" "B")},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(logoPlaceholderText(name), expected) << name.toStdString();
}

// The channel row's box: one code point of the trimmed name.
TEST(LogoImage, RowInitialIsOneCodePointOfTheTrimmedName)
{
    // In the last case the result is two QString units long although one code point was asked for.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" arte"), QStringLiteral("A")},
        {QString(), QStringLiteral("?")},
        {QString::fromUtf8("\xF0\x9F\x93\xBA tv"), QString::fromUtf8("\xF0\x9F\x93\xBA")},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(logoPlaceholderText(name, 1), expected) << name.toStdString();
}

TEST(LogoImage, DecodingScalesDownNeverUpAndRefusesHugeHeaders)
{
    QImage animatedFirst = filled(200, 100, Qt::blue);
    struct Case {
        const char *name;
        QByteArray bytes;
        int width;
        QSize expected; // invalid: refused
    };
    // Height follows width: 200 × 100 at 64 gives 64 × 100 / 200 = 32. A width of 0 counts as 1,
    // and the height of 40 × 20, then half a pixel, becomes 1 so that the picture is not empty.
    // The false header claims 3.6 billion pixels, about 14 GB at four bytes each, so it has to be
    // refused before memory is set aside.
    const Case cases[] = {
        {"scaled down, height in proportion", encoded(filled(200, 100, Qt::green)), 64, QSize(64, 32)},
        {"never enlarged", encoded(filled(40, 20, Qt::green)), 96, QSize(40, 20)},
        {"jpeg", encoded(filled(300, 150, Qt::green), "JPEG"), 96, QSize(96, 48)},
        {"not a picture", QByteArray("<html>nope</html>"), 96, QSize()},
        {"header claims too many pixels", pngClaiming(60'000, 60'000), 96, QSize()},
        {"zero width asked", encoded(filled(40, 20, Qt::green)), 0, QSize(1, 1)},
    };
    for (const Case &c : cases) {
        // A default QSize is invalid, which marks the cases that must throw.
        if (!c.expected.isValid()) {
            EXPECT_ANY_THROW(decodeLogoImage(c.bytes, c.width)) << c.name;
            continue;
        }
        const QImage image = decodeLogoImage(c.bytes, c.width);
        EXPECT_EQ(image.size(), c.expected) << c.name;
    }
    // The limit is one setting for the whole process and 0 would turn it off, so decoding a logo
    // must not leave it changed for other readers.
    EXPECT_GT(QImageReader::allocationLimit(), 0) << "the reader's own limit stays on";
}

TEST(LogoImage, AnimatedPictureShowsItsFirstFrame)
{
    // Qt reads GIF through an optional plugin, so a build without it skips the test.
    if (!QImageReader::supportedImageFormats().contains("gif"))
        GTEST_SKIP() << "no GIF reader";
    // Two frames of 2 × 2: red, then blue.
    const QByteArray gif = QByteArray::fromHex(
        "47494638396102000200810000ff00000000ff00000000000021ff0b4e45545343415045322e300301000000"
        "21f904000a0000002c00000000020002000002030400050021f904000a0000002c00000000020002000002034c1205003b");
    {
        QBuffer buffer;
        buffer.setData(gif);
        QImageReader reader(&buffer);
        // With a single frame the colour check below would pass whichever frame the decoder took.
        ASSERT_EQ(reader.imageCount(), 2) << "the fixture is animated";
    }
    const QImage image = decodeLogoImage(gif, 96);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
}

TEST(DecodedImageCache, KeepsTheMostRecentlyUsedWithinItsLimits)
{
    // 10 × 10 RGBA pictures: 400 bytes each.
    const QImage picture(10, 10, QImage::Format_RGBA8888_Premultiplied);
    auto key = [](int i) { return DecodedImageKey{QStringLiteral("http://h/%1").arg(i), 96}; };
    struct Case {
        const char *name;
        qint64 maxBytes;
        int maxEntries;
        QList<int> inserted; // a negative number reads -n back instead
        QList<int> kept;
    };
    // With room for 1,000 bytes, two pictures take 800 and a third would make 1,200, so the oldest
    // goes and 800 remain. In the second case reading 1 leaves 2 as the least recently used, and
    // inserting 3 drops it. A picture of 400 bytes against a limit of 300 is not stored at all.
    const Case cases[] = {
        {"entry limit drops the oldest", 1 << 20, 2, {1, 2, 3}, {2, 3}},
        {"a read makes it recent", 1 << 20, 2, {1, 2, -1, 3}, {1, 3}},
        {"byte limit", 1000, 100, {1, 2, 3}, {2, 3}},
        {"too large for the limit is never kept", 300, 100, {1}, {}},
        {"no entries", 1 << 20, 0, {1}, {}},
    };
    for (const Case &c : cases) {
        DecodedImageCache cache;
        cache.setMaximumBytes(c.maxBytes);
        cache.setMaximumEntries(c.maxEntries);
        for (int i : c.inserted) {
            if (i < 0)
                EXPECT_TRUE(cache.find(key(-i))) << c.name;
            else
                cache.insert(key(i), picture);
        }
        QList<int> kept;
        // These lookups also count as uses, but nothing is inserted after them, so they cannot
        // change what was kept.
        for (int i = 1; i <= 3; ++i)
            if (cache.find(key(i)))
                kept.append(i);
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(cache.currentBytes(), qint64(c.kept.size()) * 400) << c.name;
    }

    // The same address at another width is another entry; lowering a limit trims at once.
    DecodedImageCache cache;
    cache.insert({QStringLiteral("u"), 64}, picture);
    EXPECT_FALSE(cache.find({QStringLiteral("u"), 96}));
    cache.insert({QStringLiteral("u"), 96}, picture);
    // Room for one entry leaves the 96 wide picture, inserted last; the lookup before it was a
    // miss and made nothing recent.
    cache.setMaximumEntries(1);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.find({QStringLiteral("u"), 96}));
    // A negative limit restores the default, unlike 0, which means that no entries are kept.
    cache.setMaximumEntries(-1);
    EXPECT_EQ(cache.maximumEntries(), DecodedImageCache::kDefaultMaxEntries);
}

TEST(DecodedImageCache, ClearDropsCachedPendingAndLivePictures)
{
    const QImage picture(10, 10, QImage::Format_RGBA8888_Premultiplied);
    const DecodedImageKey cached{QStringLiteral("a"), 96}, live{QStringLiteral("b"), 96}, pending{QStringLiteral("c"), 96};
    DecodedImageCache cache;
    cache.insert(cached, picture);
    cache.retainLive(live, picture);
    QPromise<QImage> promise;
    // The token ties a later finishPending to this very registration. The clear below makes it
    // stale, and that is how a late result is told from a current one.
    const quint64 token = cache.setPending(pending, promise.future());
    // A live picture is found though it is not cached, and does not count against the limits.
    EXPECT_TRUE(cache.find(live));
    EXPECT_EQ(cache.count(), 1);

    int liveClears = 0;
    QObject::connect(&cache, &DecodedImageCache::liveCleared, [&] { ++liveClears; });
    cache.clear();
    EXPECT_FALSE(cache.find(cached));
    EXPECT_FALSE(cache.find(live));
    EXPECT_FALSE(cache.pending(pending));
    EXPECT_EQ(cache.currentBytes(), 0);
    EXPECT_EQ(liveClears, 1);
    // A decode that was pending at the clear hands its picture out but does not refill the cache.
    cache.finishPending(pending, token, picture);
    EXPECT_FALSE(cache.find(pending));
}

namespace {

class LogoImageView : public telvora::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        resetLogoCacheDirForTests();
        resetLogoFetchStateForTests();
        DecodedImageCache::instance().clear();
    }
    void TearDown() override
    {
        // Switched off here and not at the end of a test, because a failed ASSERT returns early
        // and would leave the mode on for the tests that follow.
        MemoryModeFlag::instance().setActive(false);
        DecodedImageCache::instance().clear();
        resetLogoFetchStateForTests();
        resetLogoCacheDirForTests();
    }
};

} // namespace

TEST_F(LogoImageView, ShowsPlaceholderThenPictureThenPlaceholderInMemoryMode)
{
    // The backend has to be chosen before the first window is created. The software one draws
    // without a graphics card, so grabWindow can read pixels on a machine that has none.
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    App app;
    App::install(&app);
    HttpTestServer server;
    HttpGate gate;
    server.route("GET", "/red.png", HttpAnswer::bytes(encoded(filled(128, 128, Qt::red)), "image/png").heldBy(gate));

    QQmlEngine engine;
    // The property must be set before the component is created, since the url binding reads
    // logoUrl at that point.
    engine.rootContext()->setContextProperty(QStringLiteral("logoUrl"), server.url("/red.png").toString());
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Telvora.Shell
        Window {
            width: 100; height: 100; visible: true
            color: "white"
            Item {
                id: page
                objectName: "page"
                anchors.fill: parent
                LogoImage {
                    objectName: "logo"
                    anchors.fill: parent
                    url: logoUrl
                    decodeWidth: 96
                    placeholder: LogoPlaceholder { objectName: "placeholder"; name: "red one" }
                }
            }
        }
    )", QUrl(QStringLiteral("qrc:/logo_test.qml")));
    // Declared after the engine, so the window and its items are destroyed first, while the engine
    // they belong to still exists.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    auto *logo = window->findChild<LogoImage *>(QStringLiteral("logo"));
    auto *page = window->findChild<QQuickItem *>(QStringLiteral("page"));
    ASSERT_TRUE(logo && page);
    QQuickItem *placeholder = logo->placeholder();
    ASSERT_TRUE(placeholder);
    auto centre = [&] { return window->grabWindow().pixelColor(50, 50); };

    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_FALSE(logo->ready());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(centre(), QColor(Qt::white)) << "no picture while it loads";

    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return logo->ready(); }));
    EXPECT_FALSE(placeholder->isVisible());
    // The item is 100 wide, which would be raised to 128 at a ratio of 1; the decode width caps it
    // at 96.
    EXPECT_EQ(logo->effectiveDecodeWidth(), 96);
    EXPECT_EQ(centre(), QColor(Qt::red));

    // Memory mode: a page that cannot be seen gives its pictures up, and the clear frees them.
    MemoryModeFlag::instance().setActive(true);
    // The parent is hidden, not the logo: an item also counts as unseen when something above it
    // is. The next check runs without turning the event loop, so the picture must be given up
    // within this call.
    page->setVisible(false);
    EXPECT_FALSE(logo->ready());
    DecodedImageCache::instance().clear();
    EXPECT_EQ(DecodedImageCache::instance().liveCount(), 0);
    page->setVisible(true);
    // A decode that ends at once (the file is local) may already have the picture back.
    EXPECT_NE(placeholder->isVisible(), logo->ready()) << "the placeholder shows exactly until the picture is back";
    // Back in sight it is decoded again from the file, without the network.
    ASSERT_TRUE(pumpUntil([&] { return logo->ready(); }));
    EXPECT_EQ(centre(), QColor(Qt::red));
    EXPECT_EQ(server.requests("/red.png").size(), 1);
    // The app is a local object, so the pointer to it is taken back before it goes out of scope.
    App::install(nullptr);
}

TEST_F(LogoImageView, FailedAddressKeepsThePlaceholderAfterTheServerRecovers)
{
    HttpTestServer server;
    // The second answer would succeed, so a retry could not go unnoticed: the item would become
    // ready or the request count would reach 2.
    server.route("GET", "/logo.png", QList<HttpAnswer>{HttpAnswer::status(404), HttpAnswer::bytes(encoded(filled(8, 8, Qt::red)))});
    const QString url = server.url("/logo.png").toString();
    // The order matters: the first case leaves the failure on record and the second depends on it.
    // Each case has a new item, so the record must live outside the items.
    const struct {
        const char *name;
        QString url;
    } cases[] = {{"404 first", url}, {"same address later, server fine now", url}, {"empty", QString()},
                 {"file address", QStringLiteral("file:///etc/hostname")}};
    for (const auto &c : cases) {
        LogoImage item;
        item.setUrl(c.url);
        // No QML engine creates this item, so the call an engine makes after setting the
        // properties is made by hand.
        static_cast<QQmlParserStatus &>(item).componentComplete();
        // The condition looks for the address that the first case records, so from then on it
        // holds as soon as no fetch is pending. The other cases do not wait out the 3,000 ms.
        pumpUntil([&] { return failedLogoUrls().contains(url) && pendingLogoFetches().isEmpty(); }, 3000);
        EXPECT_FALSE(item.ready()) << c.name;
    }
    EXPECT_EQ(server.requests("/logo.png").size(), 1);
}
