// Provider pictures at the scale of a big channel list: 2,000 distinct logos fetched from a
// local server, written to the logo folder and decoded at 96 pixels, with the peak memory of
// the process over the pass; then the same from the folder alone.

#include "goals.h"
#include "process_memory.h"

#include "shell/ui/decoded_image_cache.h"
#include "shell/ui/logo_cache.h"
#include "shell/ui/logo_fetch.h"
#include "shell/ui/logo_image.h"
#include "support/http_test_server.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

using namespace telvora;
using telvora::bench::peakMemoryMb;
using telvora::bench::resetPeakMemory;
using telvora::test::HttpAnswer;
using telvora::test::HttpTestServer;

namespace {

constexpr int kLogos = 2000;

// A 256 × 256 picture of its own per index, so every decode does real work.
QByteArray logoBytes(int index)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index % 360, 200, 100 + index % 150));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Decodes every logo at 96 pixels; returns the milliseconds taken and how many failed.
std::pair<double, int> decodeAll(const std::vector<QString> &urls)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<QFuture<QImage>> futures;
    futures.reserve(urls.size());
    for (const QString &url : urls)
        futures.push_back(decodedLogo({url, 96}));
    for (const QFuture<QImage> &future : futures) {
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    int failed = 0;
    for (QFuture<QImage> &future : futures) {
        try {
            future.waitForFinished();
            (void)future.result();
        } catch (...) {
            ++failed;
        }
    }
    return {double(timer.elapsed()), failed};
}

} // namespace

static void LogoCacheTwoThousand(benchmark::State &state)
{
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kLogos; ++i)
        bodies.push_back(logoBytes(i));
    HttpTestServer server;
    server.routeUnder("GET", "/logo/", [&](const telvora::test::HttpRequestRecord &request) {
        const int index = request.path.mid(6).toInt();
        return HttpAnswer::bytes(bodies[size_t(index % kLogos)], "image/png");
    });
    std::vector<QString> urls;
    for (int i = 0; i < kLogos; ++i)
        urls.push_back(server.url("/logo/" + QByteArray::number(i)).toString());

    double network = 0, disk = 0, peak = 0;
    int failed = 0, cached = 0;
    for (auto _ : state) {
        // A folder of its own: the logo folder lives in the per-user cache.
        QTemporaryDir dir;
        QStandardPaths::setTestModeEnabled(false);
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        resetLogoCacheDirForTests();
        resetLogoFetchStateForTests();
        DecodedImageCache &cache = DecodedImageCache::instance();
        cache.clear();
        cache.setMaximumBytes(83'886'080);
        cache.setMaximumEntries(-1);

        resetPeakMemory();
        const auto [networkMs, networkFailed] = decodeAll(urls);
        peak = peakMemoryMb();
        cached = cache.count();
        cache.clear();
        const auto [diskMs, diskFailed] = decodeAll(urls);
        network = networkMs;
        disk = diskMs;
        failed = networkFailed + diskFailed;

        cache.clear();
        resetLogoFetchStateForTests();
        resetLogoCacheDirForTests();
        if (saved.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", saved);
        QStandardPaths::setTestModeEnabled(true);
    }
    state.counters["network_ms"] = network;
    state.counters["disk_ms"] = disk;
    state.counters["peak_MB"] = peak;
    state.counters["cached"] = cached;
    state.counters["failed"] = failed;
}
BENCHMARK(LogoCacheTwoThousand)->Iterations(1)->Unit(benchmark::kMillisecond);
static telvora::bench::Goal logoNetworkGoal("LogoCacheTwoThousand/network_ms", "reported");
static telvora::bench::Goal logoDiskGoal("LogoCacheTwoThousand/disk_ms", "below the network pass");
static telvora::bench::Goal logoPeakGoal("LogoCacheTwoThousand/peak_MB", "reported; includes the server's bodies and the 2,000 results the bench holds");
static telvora::bench::Goal logoFailedGoal("LogoCacheTwoThousand/failed", "0");
