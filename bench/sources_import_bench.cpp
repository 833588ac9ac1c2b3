// Imports end to end against a local test server sending chunked answers: an M3U of 100,000
// channels, one of 400,000 where 8 % of the entries have no title (they all get the default
// name), and a get_vod_streams answer of 200,000 films, each downloaded, parsed and written
// (search range and counts included). Beside each: the parse alone (no database), the writer's
// floor for the same rows, the hand-written import of the same download (import_floor.h, the
// M3U ones), and the peak memory of a fresh process running the same import.

#include "import_support.h"
#include "goals.h"
#include "import_floor.h"
#include "writer_floor.h"

#include "base/workers.h"
#include "catalogue/schema.h"
#include "catalogue/writer.h"
#include "sources/catalogue_downloads.h"
#include "sources/json_array_scanner.h"
#include "sources/m3u.h"
#include "support/http_test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>


using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpRequestRecord;
using telvora::test::HttpTestServer;


namespace {

// The playlist's size is also the row count the small import must return, the reserve in
// parseM3uBytes and the item count of M3uParseAlone, so changing it moves all of them together.
constexpr int kChannels = 100'000;
constexpr int kLargeChannels = 400'000;
// One entry in this many has no title in the large playlist.
constexpr int kUntitledEvery = 12;
constexpr int kFilms = 200'000;
// The server's chunk size and the step of both parse-alone loops, so the parse floors meet the
// same cuts through lines and JSON elements as the sent answers have.
constexpr qint64 kPiece = 64 * 1024;

// Titles are distinct only for a while: the number repeats after 977 entries and the suffix after
// 3. Entry 978 gives "NL | Max 1 FHD" (978 % 977 = 1, and 978 divides by 3). With the ten
// countries and words the whole title comes round after 29,310 entries, so a playlist of 100,000
// holds duplicate titles.
QByteArray channelTitle(const char *country, const char *word, int i)
{
    return QByteArray(country) + " | " + word + " " + QByteArray::number(i % 977) + (i % 3 ? " HD" : " FHD");
}

// The text depends on the arguments alone, with nothing random. The server and the benchmarks each
// build their own copy, and the parse floor is comparable to the import only while both pass the
// same arguments.
QByteArray m3uBody(int channels = kChannels, bool untitled = false)
{
    static const char *countries[] = {"FR", "UK", "DE", "ES", "IT", "US", "AR", "PT", "NL", "TR"};
    static const char *words[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Series", "Info", "Max", "Plus"};
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < channels; ++i) {
        // There are 300 groups, and c % 10 equals i % 10, so an entry's country and its group's
        // country agree. Entry 1234 has c = 34 and falls in the group "IT | Music 34".
        const int c = i % 300;
        const QByteArray country = countries[c % 10];
        // An untitled entry has no tvg-name either: it gets the default name.
        const bool named = !(untitled && i % kUntitledEvery == 5);
        // Entries 5, 17, 29 and so on lose their title, which makes 33,333 of the 400,000. Their
        // EXTINF line then ends at the comma, and their tvg-id and stream address stay unique.
        const QByteArray title = named ? channelTitle(countries[c % 10], words[i % 10], i) : QByteArray();
        const QByteArray tvgName = named ? country + " " + words[i % 10] : QByteArray();
        body += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i) + "." + country.toLower() + "\" tvg-name=\"" + tvgName +
                "\" tvg-logo=\"http://img.example.net/logos/" + QByteArray::number(i % 5000) +
                ".png\" group-title=\"" + country + " | " + words[c % 10] + " " + QByteArray::number(c) + "\"," +
                title + "\nhttp://panel.example.net:8080/live/subscriber4821/Pa55w0rd9377/" + QByteArray::number(100'000 + i) +
                ".ts\n";
    }
    return body;
}

// Film 7 gets num 8, stream_id 500007, rating "7.5" and category "7". The category is i % 120, so
// it has to stay within the ids that categoriesBody lists.
QByteArray filmsBody()
{
    QByteArray body = "[";
    for (int i = 0; i < kFilms; ++i) {
        if (i)
            body += ',';
        // The middle piece needs the x delimiter: its text holds a closing parenthesis followed by
        // a quote, after the year, which would end a plain raw string there.
        body += R"({"num":)" + QByteArray::number(i + 1) + R"(,"name":"Film )" + QByteArray::number(i) +
                R"x( (2019)","stream_type":"movie","stream_id":)x" + QByteArray::number(500'000 + i) +
                R"(,"stream_icon":"http://img.example.net/posters/)" + QByteArray::number(i) +
                R"(.jpg","rating":")" + QByteArray::number(i % 10) + R"(.5","rating_5based":3.2,"added":")" +
                QByteArray::number(1'600'000'000 + i) + R"(","category_id":")" + QByteArray::number(i % 120) +
                R"(","container_extension":"mkv","custom_sid":"","direct_source":""})";
    }
    return body + "]";
}

// Ids run from 0 to 119, matching the i % 120 of filmsBody. With fewer categories here some films
// would name one that the map does not have.
QByteArray categoriesBody()
{
    QByteArray body = "[";
    for (int i = 0; i < 120; ++i)
        body += (i ? "," : "") + QByteArray(R"({"category_id":")") + QByteArray::number(i) +
                R"(","category_name":"Films )" + QByteArray::number(i) + R"(","parent_id":0})";
    return body + "]";
}

// The import benchmarks ask for the server's url before they call runImportBench, so what the
// first call costs in building the bodies stays out of the measured imports.
bench::ServerThread &server()
{
    static bench::SharedFixture<bench::ServerThread> fixture;
    return fixture.get([] {
        return std::make_unique<bench::ServerThread>([](HttpTestServer &server) {
            const QByteArray films = filmsBody();
            const QByteArray categories = categoriesBody();
            server.route("GET", "/list.m3u", HttpAnswer::bytes(m3uBody(), "audio/x-mpegurl").chunked({kPiece}));
            server.route("GET", "/large.m3u",
                         HttpAnswer::bytes(m3uBody(kLargeChannels, true), "audio/x-mpegurl").chunked({kPiece}));
            // The two bodies are captured by value because the handler outlives this setup
            // function; the copies share their bytes with the locals, so the large answer is not
            // duplicated.
            server.routeBy("GET", "/player_api.php", [films, categories](const HttpRequestRecord &r) {
                const QString action = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("action"));
                if (action == QLatin1String("get_vod_categories"))
                    return HttpAnswer::json(categories);
                // Any action other than the categories one gets the films, so a request for
                // another kind of catalogue would receive films too.
                return HttpAnswer::json(films).chunked({kPiece});
            });
        });
    });
}

// These must stay the same as the arguments FilmsImportEndToEnd hands to the tool, so that the
// timed import and the one measured for memory make the same request.
XtreamCredentials login()
{
    return {server().url, QStringLiteral("subscriber4821"), QStringLiteral("Pa55w0rd9377")};
}

// The M3U parse alone, on bytes in memory, in the pieces the network gives.
std::vector<CatalogueRecord> parseM3uBytes(const QByteArray &body)
{
    std::vector<CatalogueRecord> records;
    // Only a first size: the large playlist has four times as many channels, and the vector grows
    // past it.
    records.reserve(kChannels);
    M3uByteParser parser(QStringLiteral("Unnamed"), [&](const ChannelPtr &c) { records.push_back(c); });
    // mid() shortens the last piece by itself: a body of 150,000 bytes is fed as 65,536, 65,536
    // and 18,928. Each piece is a copy, and that copying counts in the parse time.
    for (qint64 at = 0; at < body.size(); at += kPiece)
        parser.feed(body.mid(at, kPiece));
    parser.finish();
    return records;
}

// The films parse alone: the same element stream and reader as the download.
std::vector<CatalogueRecord> parseFilmBytes(const QByteArray &body)
{
    // The map is made inside the timed parse, once per call, and has to exist before the first
    // element arrives because the callback below reads it.
    XtreamCategoryMap categories = xtreamCategoryMap(QJsonDocument::fromJson(categoriesBody()).array());
    std::vector<CatalogueRecord> records;
    records.reserve(kFilms);
    JsonElementStream elements(
        [&](const QJsonObject &element) {
            // An element that gives no film is dropped without an error, so the records can be
            // fewer than the elements fed.
            if (FilmPtr film = filmFromXtream(element, categories, QStringLiteral("Unnamed")))
                records.push_back(film);
        },
        kMaxCatalogueItems);
    // Unlike mid(), sliced() does not clip, so the length is cut to what is left; a full piece at
    // the end would reach outside the body. It copies nothing.
    for (qint64 at = 0; at < body.size(); at += kPiece)
        elements.feed(QByteArrayView(body).sliced(at, std::min<qint64>(kPiece, body.size() - at)));
    elements.finish();
    return records;
}

} // namespace

static void M3uParseAlone(benchmark::State &state)
{
    const QByteArray body = m3uBody();
    // The body is built before the loop and is not timed. The records are freed within each
    // iteration, so their release is part of the figure.
    for (auto _ : state)
        benchmark::DoNotOptimize(parseM3uBytes(body));
    // The totals cover all iterations because a kIsRate counter is divided by the whole elapsed
    // time, which UseRealTime makes wall-clock time.
    const double bytes = double(body.size()) * double(state.iterations());
    state.counters["MB_per_s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["items_per_s"] = benchmark::Counter(double(kChannels) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(M3uParseAlone)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal m3uParseGoal("M3uParseAlone/MB_per_s", ">= 100");

// One end-to-end import per iteration against its floors: the same records parsed alone and
// written by the bare-SQL loop, and (handFloor, when given) the hand-written import of the same
// download, in one transaction and in the writer's batches. The peak memory comes from a fresh
// tool process.
template <typename Import, typename Parse>
void runImportBench(benchmark::State &state, CatalogueKindDb kind, qint64 expected, const QByteArray &body,
                    Import import, Parse parse, const QStringList &toolArgs,
                    const std::function<bench::FloorRun(const QString &, int)> &handFloor = {})
{
    double handSeconds = 0;
    double batchedSeconds = 0;
    const bench::ImportTimes times = bench::timeImportRuns(
        state,
        [&](const QString &dbPath) {
            const CatalogueTarget target(dbPath, kind, QStringLiteral("100"));
            // The worker holds the target and the import by reference. result() blocks until the
            // job ends, which keeps both alive for it; a row count other than the expected one
            // makes the run report false.
            QFuture<qint64> job = runInWorker([&] { return import(target); });
            return job.result() == expected;
        },
        [&](const QString &floorPath, bench::ImportTimes &t) {
            std::vector<CatalogueRecord> records;
            // The parse comes first since the writer's floor stores the records it yields; each
            // part is timed by itself.
            t.parse += bench::secondsOf([&] { records = parse(body); });
            t.floor += bench::floorSeconds(floorPath, records);
            if (handFloor) {
                // The suffixes give each hand-written run a database of its own, apart from the
                // writer's floor. A batch of 0 means one transaction for the whole import.
                const bench::FloorRun run = handFloor(floorPath + QStringLiteral(".hand"), 0);
                const bench::FloorRun batched =
                    handFloor(floorPath + QStringLiteral(".batched"), kCatalogueWriterBatch);
                // A floor that wrote fewer rows would finish sooner and make the import look
                // slower than it is, so the comparison is refused.
                if (run.rows != expected || batched.rows != expected)
                    state.SkipWithError("short floor");
                handSeconds += run.seconds;
                batchedSeconds += batched.seconds;
            }
        });
    const double n = double(state.iterations());
    if (handFloor) {
        state.counters["hand_floor_ms"] = handSeconds / n * 1e3;
        // Both sides are sums over the iterations, so no division by n is needed: imports of 6 s
        // in total against 5 s by hand give 1.2.
        state.counters["floor_ratio"] = times.import / handSeconds;
        state.counters["batched_floor_ms"] = batchedSeconds / n * 1e3;
        state.counters["batched_ratio"] = times.import / batchedSeconds;
    }
    // Worked out from the import's own seconds instead of a rate counter, so the time of the
    // floors is left out: 100,000 rows, 3 iterations and 6 s give 50,000.
    state.counters["items_per_s"] = double(expected) * n / times.import;
    state.counters["parse_alone_ms"] = times.parse / n * 1e3;
    state.counters["writer_floor_ms"] = times.floor / n * 1e3;
    // The import's time includes the download, which neither term of the divisor has.
    state.counters["ratio"] = times.import / (times.parse + times.floor);
    QTemporaryDir dir;
    QStringList args = toolArgs;
    // The options go right after the tool's command, giving "import-m3u --db <folder> --playlist
    // 100 ...". toolArgs must therefore hold at least the command, and the second insert counts on
    // the first.
    args.insert(1, QStringLiteral("--db"));
    args.insert(2, dir.path());
    state.counters["peak_MB"] = bench::peakMemoryMbOf(bench::runToolReport(args));
}

static void M3uImportEndToEnd(benchmark::State &state)
{
    // The file name is joined without a slash, so the server's url has to end with one to match
    // the route.
    const QString link = server().url + QStringLiteral("list.m3u");
    runImportBench(
        state, CatalogueKindDb::channels, kChannels, m3uBody(),
        [&](const CatalogueTarget &target) { return importM3uLink(link, QStringLiteral("Unnamed"), target); },
        [](const QByteArray &body) { return parseM3uBytes(body); },
        {"import-m3u", "--playlist", "100", link},
        [&](const QString &floorPath, int batch) { return bench::m3uImportFloor(floorPath, link, batch); });
}
BENCHMARK(M3uImportEndToEnd)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal m3uImportGoal("M3uImportEndToEnd/ratio", "<= 1.2 (import / (parse alone + writer floor))");
static telvora::bench::Goal m3uFloorGoal("M3uImportEndToEnd/floor_ratio", "<= 1.3 (import / hand-written import)");

static void M3uImportLarge(benchmark::State &state)
{
    const QString link = server().url + QStringLiteral("large.m3u");
    // Untitled entries count as rows too, so all 400,000 are expected back.
    runImportBench(
        state, CatalogueKindDb::channels, kLargeChannels, m3uBody(kLargeChannels, true),
        [&](const CatalogueTarget &target) { return importM3uLink(link, QStringLiteral("Unnamed"), target); },
        [](const QByteArray &body) { return parseM3uBytes(body); },
        {"import-m3u", "--playlist", "100", link},
        [&](const QString &floorPath, int batch) { return bench::m3uImportFloor(floorPath, link, batch); });
}
BENCHMARK(M3uImportLarge)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal m3uLargeGoal("M3uImportLarge/ratio",
                                         "<= 1.2 (400,000 channels, 8 % untitled; import / (parse alone + writer floor))");
static telvora::bench::Goal m3uLargeFloorGoal("M3uImportLarge/floor_ratio", "<= 1.3 (import / hand-written import)");

static void FilmsImportEndToEnd(benchmark::State &state)
{
    const QByteArray body = filmsBody();
    // No hand-written floor is passed, so this benchmark reports neither floor_ratio nor
    // batched_ratio.
    runImportBench(
        state, CatalogueKindDb::movies, kFilms, body,
        [](const CatalogueTarget &target) { return downloadFilmCatalogue(login(), QStringLiteral("Unnamed"), target); },
        [](const QByteArray &b) { return parseFilmBytes(b); },
        {"import-xtream", "--playlist", "100", "--server", server().url, "--user", "subscriber4821", "--password",
         "Pa55w0rd9377", "--kind", "movies"});
    // The films answer alone, in millions of bytes; the small categories answer is not counted.
    state.counters["answer_MB"] = double(body.size()) / 1e6;
}
BENCHMARK(FilmsImportEndToEnd)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal filmsImportGoal("FilmsImportEndToEnd/ratio", "<= 1.3 (import / (parse alone + writer floor))");
static telvora::bench::Goal filmsPeakGoal("FilmsImportEndToEnd/peak_MB", "<= 150 (fresh process)");
