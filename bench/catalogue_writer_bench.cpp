// A full catalogue refresh of 100,000 channels through the generation writer (in a worker, search
// range and counts included), against the floor of the same schema (writer_floor.h).

#include "goals.h"
#include "writer_floor.h"

#include "base/workers.h"
#include "catalogue/schema.h"
#include "catalogue/writer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace telvora;
using telvora::bench::floorSeconds;

namespace {

constexpr int kChannels = 100'000;
constexpr int kCategories = 300;

// Builds the same channels on each call but as new objects, so two calls share no record and
// nothing one side has computed in its records helps the other.
std::vector<CatalogueRecord> realisticChannels()
{
    static const char *countries[] = {"FR", "UK", "DE", "ES", "IT", "US", "AR", "PT", "NL", "TR"};
    static const char *words[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Series", "Info", "Max", "Plus"};
    std::vector<CatalogueRecord> records;
    records.reserve(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        // For row 1234, c is 34: the name is "IT | Music 257 HD" and the category "IT | Music 34".
        // Because 300 is a multiple of 10, the word in a name is also the word of its category.
        const int c = i % kCategories;
        const QString country = QLatin1String(countries[c % 10]);
        const QString name = QStringLiteral("%1 | %2 %3 %4").arg(country, QLatin1String(words[i % 10]),
                                                                  QString::number(i % 977), i % 3 ? "HD" : "FHD");
        const QString url = QStringLiteral("http://panel.example.net:8080/live/subscriber%1/Pa55w0rd%2/%3.ts")
                                .arg(4821)
                                .arg(9377)
                                .arg(100'000 + i);
        // 5,000 logos for 100,000 channels, so 20 channels share each address, while the stream
        // addresses are all different.
        const QString logo = QStringLiteral("http://img.example.net/logos/%1.png").arg(i % 5000);
        const QString category = QStringLiteral("%1 | %2 %3").arg(country, QLatin1String(words[c % 10])).arg(c);
        records.push_back(std::make_shared<const Channel>(name, url, logo, category, QString::number(100'000 + i),
                                                          QStringLiteral("ch%1.%2").arg(i).arg(country.toLower())));
    }
    return records;
}

// Times one refresh as its caller sees it: handing the work to a worker, writing, and waiting for
// the end. The target is made before the timer starts.
double writerSeconds(const QString &path, const std::vector<CatalogueRecord> &records)
{
    const CatalogueTarget target(path, CatalogueKindDb::channels, QStringLiteral("100"));
    QElapsedTimer timer;
    timer.start();
    // The lambda holds references to the target and the records. They stay valid because this
    // function waits for the worker before it returns.
    QFuture<qint64> written = runInWorker([&] { return writeCatalogueItems(target, records); });
    written.waitForFinished();
    // A write that stored fewer rows would look faster than it is, so a wrong count ends the run
    // instead of entering the totals.
    if (written.result() != kChannels)
        throw StateError(QStringLiteral("short write"));
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

// Each iteration writes the same channels once through each side into two new databases. The sides
// are timed separately by their own clocks, and the counters come from those sums; the benchmark's
// own time covers both together.
static void CatalogueWriterVsFloor(benchmark::State &state)
{
    double writerTotal = 0;
    double floorTotal = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder per iteration, so both sides begin with an empty database and no earlier
        // generation to replace.
        QTemporaryDir dir;
        const QString writerPath = dir.filePath(QStringLiteral("writer.db"));
        const QString floorPath = dir.filePath(QStringLiteral("floor.db"));
        // Both connections are opened before the timed part and with the same cache size, so
        // neither opening cost nor cache can tilt the ratio.
        openCatalogueConnection(writerPath, kWriterCacheKiB);
        openCatalogueConnection(floorPath, kWriterCacheKiB);
        // Fresh records for each side, so that both compute the lower-case names.
        const std::vector<CatalogueRecord> forWriter = realisticChannels();
        const std::vector<CatalogueRecord> forFloor = realisticChannels();
        state.ResumeTiming();
        // Alternate the order so that neither side always runs on a warmer page cache.
        if (round++ % 2 == 0) {
            // With four iterations the writer goes first in rounds 0 and 2 and the floor in rounds
            // 1 and 3. An odd number of iterations would give one side an extra first turn.
            writerTotal += writerSeconds(writerPath, forWriter);
            floorTotal += floorSeconds(floorPath, forFloor);
        } else {
            floorTotal += floorSeconds(floorPath, forFloor);
            writerTotal += writerSeconds(writerPath, forWriter);
        }
    }
    // Rows written by one side over all iterations, to match the summed seconds they are divided
    // by.
    const double rows = double(kChannels) * double(state.iterations());
    state.counters["writer_rows_per_s"] = rows / writerTotal;
    state.counters["floor_rows_per_s"] = rows / floorTotal;
    state.counters["ratio"] = writerTotal / floorTotal;
}
BENCHMARK(CatalogueWriterVsFloor)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal writerGoal("CatalogueWriterVsFloor", "writer + floor, 100,000 channels each");
static telvora::bench::Goal writerRatioGoal("CatalogueWriterVsFloor/ratio", "<= 1.3 (writer time / floor time)");
// The same bound as the ratio goal, seen as a rate: both rates share the same row count, so a
// ratio of 1.3 is a writer rate of the floor's rate divided by 1.3.
static telvora::bench::Goal writerRateGoal("CatalogueWriterVsFloor/writer_rows_per_s", ">= floor_rows_per_s / 1.3");
