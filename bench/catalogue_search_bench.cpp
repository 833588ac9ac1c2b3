// Name search over a 200,000-channel catalogue through the reader worker, end to end (statement
// built on this thread with the window lookup, run on the worker with the ranking functions,
// rows decoded into channels): p50 and p95 of queries of 3+ characters, which read candidates
// through the trigram window, and of 2 characters, which scan the generation. The 400,000-channel
// catalogue is an import of a realistic playlist: 8 % of its rows carry the same default name,
// and some of its queries match nothing.

#include "fixtures.h"
#include "goals.h"

#include "base/clock.h"
#include "base/task_wait.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/reader.h"
#include "catalogue/search.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "catalogue/writer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace telvora;

namespace {

constexpr int kChannels = 200'000;
constexpr int kLargeChannels = 400'000;
constexpr int kCategories = 400;
// The name a provider gives every channel it left nameless, on one row in this many.
constexpr int kCommonNameEvery = 12;
// Names are compared by their text only. This one has no country, word or number in common with
// the generated names, so a query for it finds the rows given this name and no others.
const QString kCommonName = QStringLiteral("Unnamed");

// One catalogue on disk together with the arguments a search needs: the open list, the order of
// the visible categories and the usage map. The folder is declared first, so it is destroyed last,
// after the list that reads from it.
struct SearchCorpus {
    QTemporaryDir dir;
    DbListPtr<Channel> list;
    QStringList order;
    UsageMapPtr usage;

    // The steps depend on each other: the database is opened, the channels are written, and only
    // then can the stamp give the generation that the list's filter needs. The category order is
    // read from that list in turn.
    explicit SearchCorpus(int channels, bool commonName = false)
    {
        static const char *countries[] = {"FR", "UK", "DE", "ES", "IT", "US", "AR", "PT", "NL", "TR"};
        // "Séries" is not ASCII, so these words go through fromUtf8, while the country codes can
        // use QLatin1String. Read as Latin-1, the two bytes of "é" would become two characters and
        // the accented queries would no longer match.
        static const char *words[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Séries", "Info", "Max", "Plus",
                                      "Action", "Nature", "Histoire", "Comedy", "Drama", "Auto", "Cuisine"};
        openCatalogueDatabase(dir.filePath(QStringLiteral("catalogue")));
        std::vector<CatalogueRecord> records;
        records.reserve(size_t(channels));
        for (int i = 0; i < channels; ++i) {
            // Row 1234 shows the mix: c is 34, so the country is "IT"; 1234 / 7 % 17 is 6 and 1234
            // % 977 is 257, which makes "IT | Séries 257 HD" in category "IT | Sport 34". The
            // number c in the category name keeps the 400 categories distinct.
            const int c = i % kCategories;
            const QString country = QLatin1String(countries[c % 10]);
            // The rows 5, 17, 29 and so on take the shared name: 33,333 of 400,000. They keep
            // their own address and category, so they differ in everything but the name.
            const QString name = commonName && i % kCommonNameEvery == 5
                                     ? kCommonName
                                     : QStringLiteral("%1 | %2 %3 %4")
                                           .arg(country, QString::fromUtf8(words[(i / 7) % 17]), QString::number(i % 977),
                                                i % 3 ? QStringLiteral("HD") : QStringLiteral("FHD"));
            records.push_back(std::make_shared<const Channel>(
                name, QStringLiteral("http://panel.example.net:8080/live/u4821/p9377/%1.ts").arg(100'000 + i),
                std::nullopt, QStringLiteral("%1 | %2 %3").arg(country, QString::fromUtf8(words[c % 17])).arg(c)));
        }
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), records);
        const CatalogueStamp stamp = *readCatalogueStamp(CatalogueKindDb::channels, QStringLiteral("100"));
        list = openDbList(channelTableSpec(), CatalogueFilter{QStringLiteral("100"), stamp.gen, std::nullopt, std::nullopt});
        // A few hidden categories; the rest visible in name order.
        for (const auto &[category, n] : categoryCountsOf(list->filter(), CatalogueKindDb::channels)) {
            // Leaves out rows without a category and the 40 categories whose number ends in 7 (7,
            // 17, up to 397), so 360 of the 400 are in the order passed to the search.
            if (category && !category->endsWith(QLatin1String("7")))
                order << *category;
        }
        auto map = std::make_shared<UsageMap>();
        // The addresses must match those of written rows. The last one is 199 × 613 = 121,987 rows
        // in, which exists in the 200,000-channel catalogue and the larger one alike. The entries
        // go back one hour each, in microseconds, and their first value cycles from 1 to 5.
        for (int i = 0; i < 200; ++i)
            map->emplace(QStringLiteral("http://panel.example.net:8080/live/u4821/p9377/%1.ts").arg(100'000 + i * 613),
                         UsageEntry(1 + i % 5, appClock().nowMicros() - qint64(i) * 3'600'000'000));
        usage = map;
    }
};

// Built at the first call, so a run filtered to other benchmarks does not pay for writing it. The
// reference holds until the fixtures are released after the last benchmark.
SearchCorpus &corpus()
{
    static telvora::bench::SharedFixture<SearchCorpus> fixture;
    return fixture.get([] { return std::make_unique<SearchCorpus>(kChannels); });
}

SearchCorpus &largeCorpus()
{
    static telvora::bench::SharedFixture<SearchCorpus> fixture;
    return fixture.get([] { return std::make_unique<SearchCorpus>(kLargeChannels, true); });
}

// Runs the queries in turn, one per iteration, and takes the percentiles from its own per-query
// times, since the benchmark library reports only an average over them. The list of queries must
// not be empty: the warm-up takes the first, and the loop divides by their number.
void runQueries(benchmark::State &state, const QStringList &queries, SearchCorpus &c)
{
    std::vector<double> ms;
    qsizetype next = 0;
    size_t found = 0;
    // Warm the worker and its page cache once, as a running app has.
    waitForTask(searchDbCatalogue(c.list, queries.first(), c.order, c.usage));
    for (auto _ : state) {
        // Ten queries over 200 iterations run 20 times each, so a single slow query makes up a
        // tenth of the samples and is enough to set the p95.
        const QString query = queries[next++ % queries.size()];
        QElapsedTimer timer;
        timer.start();
        const SearchPage<Channel> page = waitForTask(searchDbCatalogue(c.list, query, c.order, c.usage));
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Per-query times, to tell frequent substrings from selective ones.
        if (qEnvironmentVariableIsSet("TELVORA_BENCH_TRACE"))
            std::fprintf(stderr, "%s %.2f ms %zu\n", qPrintable(query), ms.back(), page.items.size());
        found += page.items.size();
        benchmark::DoNotOptimize(page);
    }
    // The percentiles are read by position, so the times must be sorted first. Their original
    // order is lost here, which is why the trace prints inside the loop.
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    // With 200 samples this is ms[190] and the median is ms[100]; with 100 samples they are ms[95]
    // and ms[50]. The bound keeps the index inside the vector.
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["items_per_query"] = double(found) / double(ms.size());
    // Stopped after the counters are taken, so no worker is carried into the next benchmark, which
    // begins with its own unmeasured query.
    stopCatalogueReader();
}

} // namespace

static void CatalogueSearchWindow(benchmark::State &state)
{
    // The set mixes frequent and rare text: "fhd" is in every third name, "news 12" also fits
    // numbers such as 120, and no generated name contains "nowhere".
    runQueries(state, {QStringLiteral("sport"), QStringLiteral("news 12"), QStringLiteral("cinema"),
                       QStringLiteral("fhd"), QStringLiteral("séries 4"), QStringLiteral("kids 97"),
                       QStringLiteral("uk | docs"), QStringLiteral("histoire"), QStringLiteral("max 3"),
                       QStringLiteral("nowhere")},
               corpus());
}
// Real time, because the query runs on the worker and the CPU time of this thread would miss it.
BENCHMARK(CatalogueSearchWindow)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal windowGoal("CatalogueSearchWindow", "name search, 3+ characters, 200,000 channels");
static telvora::bench::Goal windowP95("CatalogueSearchWindow/p95_ms", "<= 15");

static void CatalogueSearchScan(benchmark::State &state)
{
    // "hd" is the widest case, as each name of this catalogue ends in HD or FHD. No name contains
    // "zz" or a literal "x%"; a percent sign taken as a LIKE wildcard would instead match names
    // with "Max".
    runQueries(state, {QStringLiteral("hd"), QStringLiteral("12"), QStringLiteral("fr"), QStringLiteral("sp"),
                       QStringLiteral("zz"), QStringLiteral("é"), QStringLiteral("x%")},
               corpus());
}
BENCHMARK(CatalogueSearchScan)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal scanGoal("CatalogueSearchScan", "name search, 2 characters, 200,000 channels");
// The part after the slash is the counter's key in runQueries; the two have to be renamed
// together.
static telvora::bench::Goal scanP95("CatalogueSearchScan/p95_ms", "<= 80");

static void CatalogueSearchWindowLarge(benchmark::State &state)
{
    // "unnamed" stands twice among ten queries, so 40 of the 200 samples meet the 33,333 rows of
    // the shared name; "unn" meets the same rows with the shortest text of this group. "qqqq" and
    // "nowhere" find no name.
    runQueries(state, {QStringLiteral("unnamed"), QStringLiteral("sport"), QStringLiteral("news 12"),
                       QStringLiteral("unnamed"), QStringLiteral("fhd"), QStringLiteral("kids 97"),
                       QStringLiteral("unn"), QStringLiteral("histoire"), QStringLiteral("qqqq"),
                       QStringLiteral("nowhere")},
               largeCorpus());
}
BENCHMARK(CatalogueSearchWindowLarge)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal windowLargeGoal("CatalogueSearchWindowLarge",
                                            "name search, 3+ characters, 400,000 channels, 8 % one name");
static telvora::bench::Goal windowLargeP95("CatalogueSearchWindowLarge/p95_ms", "<= 15");

static void CatalogueSearchScanLarge(benchmark::State &state)
{
    // "qj", "zx" and "wq" occur in no generated name, so three of the seven queries can fill no
    // page by name. "un" occurs only in the shared name.
    runQueries(state, {QStringLiteral("hd"), QStringLiteral("qj"), QStringLiteral("un"), QStringLiteral("zx"),
                       QStringLiteral("12"), QStringLiteral("wq"), QStringLiteral("é")},
               largeCorpus());
}
BENCHMARK(CatalogueSearchScanLarge)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal scanLargeGoal("CatalogueSearchScanLarge",
                                          "name search, 2 characters, 400,000 channels, some matching nothing");
static telvora::bench::Goal scanLargeP95("CatalogueSearchScanLarge/p95_ms", "<= 40");
