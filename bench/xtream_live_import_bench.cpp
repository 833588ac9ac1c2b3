// The Xtream live catalogue end to end against a local test server sending chunked answers:
// the account check, the categories and get_live_streams of 100,000 and of 400,000 channels,
// downloaded, parsed and written (search range and counts included), against the hand-written
// import of the same answers (import_floor.h), with the peak memory of a fresh process.

#include "goals.h"
#include "import_floor.h"
#include "import_support.h"

#include "base/workers.h"
#include "catalogue/schema.h"
#include "catalogue/writer.h"
#include "sources/catalogue_downloads.h"
#include "support/http_test_server.h"

#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpRequestRecord;
using telvora::test::HttpTestServer;

namespace {

constexpr int kChannels = 100'000;
constexpr int kLargeChannels = 400'000;
constexpr int kCategories = 300;
constexpr qint64 kPiece = 64 * 1024;
const QString kPassword = QStringLiteral("Pa55w0rd9377");
// The panel answers the large catalogue to this user, the other to every other one.
const QString kLargeUser = QStringLiteral("bigpanel4821");

// Every field follows from i, so each run serves the same bytes. Channel 301 is num 302, "UK |
// News 301 HD", stream 100301, in category 1. Logos repeat after 5,000 channels.
QByteArray streamsBody(int channels)
{
    static const char *countries[] = {"FR", "UK", "DE", "ES", "IT", "US", "AR", "PT", "NL", "TR"};
    static const char *words[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Series", "Info", "Max", "Plus"};
    QByteArray body = "[";
    body.reserve(qsizetype(channels) * 340);
    for (int i = 0; i < channels; ++i) {
        // The country comes from the category number, so it agrees with the category's name in
        // categoriesBody: channel 301 is in category 1, and both say UK.
        const QByteArray country = countries[(i % kCategories) % 10];
        if (i)
            body += ',';
        body += R"({"num":)" + QByteArray::number(i + 1) + R"(,"name":")" + country + " | " + words[i % 10] + " " +
                QByteArray::number(i % 977) + (i % 3 ? " HD" : " FHD") + R"(","stream_type":"live","stream_id":)" +
                QByteArray::number(100'000 + i) + R"(,"stream_icon":"http:\/\/img.example.net\/logos\/)" +
                QByteArray::number(i % 5000) + R"(.png","epg_channel_id":"ch)" + QByteArray::number(i) + "." +
                country.toLower() + R"(","added":")" + QByteArray::number(1'600'000'000 + i) +
                R"(","is_adult":0,"category_id":")" + QByteArray::number(i % kCategories) + R"(","category_ids":[)" +
                QByteArray::number(i % kCategories) +
                R"(],"custom_sid":"","tv_archive":0,"direct_source":"","tv_archive_duration":0})";
    }
    return body + "]";
}

// Ids run from 0 to kCategories - 1, the range of i % kCategories in streamsBody, so each
// channel's category exists. Category 12 is "DE | Cinema 12".
QByteArray categoriesBody()
{
    static const char *countries[] = {"FR", "UK", "DE", "ES", "IT", "US", "AR", "PT", "NL", "TR"};
    static const char *words[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Series", "Info", "Max", "Plus"};
    QByteArray body = "[";
    for (int c = 0; c < kCategories; ++c)
        body += (c ? "," : "") + QByteArray(R"({"category_id":")") + QByteArray::number(c) + R"(","category_name":")" +
                countries[c % 10] + " | " + words[c % 10] + " " + QByteArray::number(c) + R"(","parent_id":0})";
    return body + "]";
}

// Any user is answered as active. The name is inserted without JSON escaping, so one with a quote
// or backslash would break the answer.
QByteArray accountBody(const QString &user)
{
    return R"({"user_info":{"username":")" + user.toUtf8() + R"(","password":")" + kPassword.toUtf8() +
           R"(","auth":1,"status":"Active","exp_date":"1900000000","is_trial":"0","active_cons":"0",)"
           R"("max_connections":"1","allowed_output_formats":["m3u8","ts"]},)"
           R"("server_info":{"url":"127.0.0.1","port":"80","server_protocol":"http","timezone":"Europe\/Paris"}})";
}

bench::ServerThread &server()
{
    static bench::SharedFixture<bench::ServerThread> fixture;
    return fixture.get([] {
        return std::make_unique<bench::ServerThread>([](HttpTestServer &server) {
            // The bodies are built before the route is set, so a request costs no text generation.
            // The handler's captures share the byte arrays' data instead of copying it.
            const QByteArray streams = streamsBody(kChannels);
            const QByteArray large = streamsBody(kLargeChannels);
            const QByteArray categories = categoriesBody();
            server.routeBy("GET", "/player_api.php", [streams, large, categories](const HttpRequestRecord &r) {
                const QUrlQuery query(QString::fromLatin1(r.query));
                const QString action = query.queryItemValue(QStringLiteral("action"));
                const QString user = query.queryItemValue(QStringLiteral("username"));
                // A request without an action is the account check. Any action other than the
                // categories gets the channel list, and the password is not compared.
                if (action.isEmpty())
                    return HttpAnswer::json(accountBody(user));
                if (action == QLatin1String("get_live_categories"))
                    return HttpAnswer::json(categories);
                return HttpAnswer::json(user == kLargeUser ? large : streams).chunked({kPiece});
            });
        });
    });
}

// Measures the import and two floors for one user. expected must be the size of the list the
// server holds for that user, since the import and both floors are judged by it.
void runLiveImport(benchmark::State &state, const QString &user, qint64 expected)
{
    // server() is called ahead of the timed runs, so building the answers stays out of them.
    const XtreamCredentials login{server().url, user, kPassword};
    double handSeconds = 0;
    double batchedSeconds = 0;
    const bench::ImportTimes times = bench::timeImportRuns(
        state,
        [&](const QString &dbPath) {
            const CatalogueTarget target(dbPath, CatalogueKindDb::channels, QStringLiteral("100"));
            QFuture<ChannelDownloadResult> job = runChannelDownload(login, QStringLiteral("Unnamed"),
                                                                    QStringLiteral("Invalid login."), target);
            // result() waits for the download to end and rethrows its exception; a wrong count
            // makes the run return false.
            return job.result().count == expected;
        },
        [&](const QString &floorPath, bench::ImportTimes &) {
            const bench::FloorRun run = bench::xtreamLiveImportFloor(floorPath, login.host, user, kPassword);
            // The same in the writer's batches: what its 2,000-row commits cost by themselves.
            const bench::FloorRun batched = bench::xtreamLiveImportFloor(floorPath + QStringLiteral(".batched"), login.host,
                                                                         user, kPassword, kCatalogueWriterBatch);
            // A floor with fewer rows would be too quick and make the ratios meaningless, so the
            // benchmark is marked as failed.
            if (run.rows != expected || batched.rows != expected)
                state.SkipWithError("short floor");
            handSeconds += run.seconds;
            batchedSeconds += batched.seconds;
        });
    const double n = double(state.iterations());
    // times.import is used as the total over all iterations. With 100,000 channels, 3 iterations,
    // 1.5 s of import and 1.2 s of hand floor, this gives 200,000 items per second, 400 ms per
    // floor and a ratio of 1.25.
    state.counters["items_per_s"] = double(expected) * n / times.import;
    state.counters["hand_floor_ms"] = handSeconds / n * 1e3;
    state.counters["floor_ratio"] = times.import / handSeconds;
    state.counters["batched_floor_ms"] = batchedSeconds / n * 1e3;
    state.counters["batched_ratio"] = times.import / batchedSeconds;
    QTemporaryDir dir;
    // One more import, outside the timings. This process holds the server's answers in memory, so
    // its own peak would say little about the import.
    state.counters["peak_MB"] = bench::peakMemoryMbOf(
        bench::runToolReport({"import-xtream", "--db", dir.path(), "--playlist", "100", "--server", login.host, "--user",
                              user, "--password", kPassword, "--kind", "live"}));
}

} // namespace

static void XtreamLiveImportEndToEnd(benchmark::State &state)
{
    runLiveImport(state, QStringLiteral("subscriber4821"), kChannels);
}
BENCHMARK(XtreamLiveImportEndToEnd)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// The text before the slash repeats the benchmark's name and the text after it the counter's, so a
// rename has to reach this string too.
static telvora::bench::Goal liveFloorGoal("XtreamLiveImportEndToEnd/floor_ratio",
                                          "<= 1.3 (import / hand-written import)");

static void XtreamLiveImportLarge(benchmark::State &state)
{
    // User and count belong together: for another user the server would send 100,000 channels and
    // the check against 400,000 would fail.
    runLiveImport(state, kLargeUser, kLargeChannels);
}
BENCHMARK(XtreamLiveImportLarge)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal liveLargeFloorGoal("XtreamLiveImportLarge/floor_ratio",
                                               "<= 1.3 (400,000 channels; import / hand-written import)");
