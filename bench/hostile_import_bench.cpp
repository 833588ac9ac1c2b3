// Imports of hostile answers with the real limits, each in a fresh telvora-tool process: a
// guide, a playlist and an items list that never end, small gzip bodies that inflate without
// end, a categories answer of a million entries, and 50 MiB names. Each must end (in its error,
// or with the good entries) within two minutes and under 300 MB of peak memory.

#include "import_support.h"
#include "goals.h"

#include "base/clock.h"
#include "support/http_test_server.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <memory>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpRequestRecord;
using telvora::test::HttpTestServer;

namespace {

// Both the least size of a produced block and the chunk size of the long finite answers: 262,144
// bytes. The block builders stop at the first whole entry that reaches it, so their blocks can run
// slightly over.
constexpr qint64 kBlock = 256 * 1024;

// `head`, then blocks that `block(index)` makes, for ever, chunked.
HttpAnswer endless(const QByteArray &head, std::function<QByteArray(qint64)> block, const QByteArray &type = {})
{
    // The lambda never returns an empty optional, so the source has no end of its own and the
    // import has to stop by itself. The head travels glued to block 0, so `block` still sees every
    // index from 0 up.
    return HttpAnswer::produced(
        [head, block](qint64 index) { return std::optional<QByteArray>(index == 0 ? head + block(0) : block(index)); },
        type);
}

// Appends whole copies only, so no entry is cut at a block's edge: a pattern of 100 bytes gives
// 2,622 copies, 262,200 bytes. The pattern must not be empty, or the loop would never end.
QByteArray repeated(const QByteArray &pattern)
{
    QByteArray out;
    while (out.size() < kBlock)
        out += pattern;
    return out;
}

// A gzip body of `head` and then `filler` bytes without end, deflated while it is sent: a few
// kilobytes on the wire for every hundred megabytes it inflates to.
HttpAnswer gzipBomb(const QByteArray &head, char filler, const QByteArray &type)
{
    // Owns the zlib stream. `open` tells whether deflateEnd is still owed, so the destructor
    // leaves a stream that was never started alone.
    struct Deflate {
        z_stream stream{};
        bool open = false;
        ~Deflate()
        {
            if (open)
                deflateEnd(&stream);
        }
        QByteArray next(const QByteArray &input)
        {
            // deflateBound plus 64 spare bytes leaves room for the flush marker, so one deflate
            // call takes the whole input. The stream must have been initialised before this.
            QByteArray out(qsizetype(deflateBound(&stream, uLong(input.size()))) + 64, Qt::Uninitialized);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
            stream.avail_in = uInt(input.size());
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            // The sync flush ends the output on a byte boundary, so the receiver can inflate each
            // block as it comes. Z_FINISH is never used, so the gzip stream has no trailer.
            deflate(&stream, Z_SYNC_FLUSH);
            out.truncate(out.size() - qsizetype(stream.avail_out));
            return out;
        }
    };
    // Shared because copies of the lambda must go on with the same stream: zlib's internal state
    // points back at its z_stream, which therefore can't be copied or moved.
    auto state = std::make_shared<Deflate>();
    // Built once and deflated again for each block. A run of one character shrinks about a
    // thousandfold, so 16 MiB leaves as roughly 16 KiB.
    const QByteArray block(16 << 20, filler);
    HttpAnswer answer = HttpAnswer::produced(
        [state, head, block](qint64 index) {
            if (index == 0) {
                // Index 0 means a body starts from the beginning, so a stream left from an earlier
                // request is released and a new gzip header written.
                if (state->open)
                    deflateEnd(&state->stream);
                state->stream = z_stream{};
                // Window bits 15 plus 16 make zlib write a gzip wrapper instead of its own, which
                // the Content-Encoding header below promises.
                deflateInit2(&state->stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
                state->open = true;
                return std::optional<QByteArray>(state->next(head + block));
            }
            return std::optional<QByteArray>(state->next(block));
        },
        type);
    answer.withHeader("Content-Encoding", "gzip");
    return answer;
}

// Microseconds since the epoch, cut to whole seconds and written in UTC, hence the fixed zero
// offset.
QByteArray xmltvTime(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() +
           " +0000";
}

// The name goes in unescaped, so it must hold no quote or backslash. Category 1 is the one that
// kCategories lists.
QByteArray liveItem(qint64 id, const QByteArray &name)
{
    return R"({"stream_id":)" + QByteArray::number(id) + R"(,"name":")" + name + R"(","category_id":"1"})";
}

const QByteArray kLogin = R"({"user_info":{"auth":1,"exp_date":"1900000000"}})";
const QByteArray kCategories = R"([{"category_id":"1","category_name":"News"}])";

// A panel under `prefix`: the login, then the given categories and items answers.
void panelAt(HttpTestServer &server, const QByteArray &prefix, const HttpAnswer &categories, const HttpAnswer &items)
{
    // A request without an action is the login. An action ending in "categories" gets the
    // categories, and any other action gets the items.
    server.routeBy("GET", prefix + "/player_api.php", [categories, items](const HttpRequestRecord &r) {
        const QString action = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return HttpAnswer::json(kLogin);
        return action.endsWith(QLatin1String("categories")) ? categories : items;
    });
}

bench::ServerThread &server()
{
    // The routes are set up in the function given to the fixture, so the large bodies are not
    // built while the program's statics are initialised.
    static bench::SharedFixture<bench::ServerThread> fixture;
    return fixture.get([] {
        return std::make_unique<bench::ServerThread>([](HttpTestServer &server) {
            // The times are fixed when the routes are made: each programme starts 10 minutes
            // before that moment and stops 20 minutes after it.
            const qint64 now = appClock().nowMicros();
            const QByteArray start = xmltvTime(now - 600'000'000);
            const QByteArray stop = xmltvTime(now + 1'200'000'000);
            // Every programme on now, each with a title of its own.
            server.route("GET", "/guide/xmltv.php",
                         endless("<tv>",
                                 [start, stop](qint64 index) {
                                     QByteArray out;
                                     // The channels repeat from c0 to c499, but block index and
                                     // `i` together keep the titles apart, as in "Loop 3-17".
                                     for (int i = 0; out.size() < kBlock; ++i)
                                         out += "<programme start=\"" + start + "\" stop=\"" + stop + "\" channel=\"c" +
                                                QByteArray::number(i % 500) + "\"><title>Loop " + QByteArray::number(index) +
                                                "-" + QByteArray::number(i) + "</title></programme>\n";
                                     return out;
                                 },
                                 "application/xml"));
            // Without a length: the end of the body would be the end of the connection.
            HttpAnswer playlist = endless(
                "#EXTM3U\n",
                [](qint64 index) {
                    QByteArray out;
                    for (int i = 0; out.size() < kBlock; ++i) {
                        // Block index and `i` make each name and address unique, while the groups
                        // stay at 50.
                        const QByteArray n = QByteArray::number(index) + "-" + QByteArray::number(i);
                        out += "#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 50) + "\",Channel " + n +
                               "\nhttp://h/" + n + "\n";
                    }
                    return out;
                },
                "audio/x-mpegurl");
            server.route("GET", "/endless.m3u", playlist.untilClose());
            // After the header comes one line of zeros that never reaches a line end, so no
            // channel is ever completed.
            server.route("GET", "/bomb.m3u", gzipBomb("#EXTM3U\n", '0', "audio/x-mpegurl"));
            server.route("GET", "/long-name.m3u",
                         HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1," + QByteArray(50 << 20, 'n') +
                                               "\nhttp://h/1\n#EXTINF:-1,Next\nhttp://h/2\n",
                                           "audio/x-mpegurl")
                             .chunked({kBlock}));
            // Blanks are valid JSON between entries, so the array stays open and empty and only a
            // limit on size can stop it.
            panelAt(server, "/bomb", HttpAnswer::json(kCategories), gzipBomb("[", ' ', "application/json"));
            panelAt(server, "/endless", HttpAnswer::json(kCategories),
                    endless("[", [](qint64) { return repeated(liveItem(1, "x") + ","); }, "application/json"));
            // This answer is finite and well formed, with ids 0 to 999,999, so what it tests is
            // the number of categories.
            QByteArray million = "[";
            for (int i = 0; i < 1'000'000; ++i)
                million += (i ? "," : "") + QByteArray(R"({"category_id":)") + QByteArray::number(i) +
                           R"(,"category_name":"C"})";
            million += "]";
            panelAt(server, "/categories", HttpAnswer::json(million).chunked({kBlock}),
                    HttpAnswer::json("[" + liveItem(1, "A") + "]"));
            // The 50 MiB name sits between two ordinary items, which shows whether the import gets
            // past it.
            panelAt(server, "/long-name", HttpAnswer::json(kCategories),
                    HttpAnswer::json("[" + liveItem(1, "A") + "," + liveItem(2, QByteArray(50 << 20, 'n')) + "," +
                                     liveItem(3, "C") + "]")
                        .chunked({kBlock}));
        });
    });
}

// One import in a fresh tool process: its peak memory and time, and what it ended with.
void runHostile(benchmark::State &state, const QStringList &command, const QString &expected)
{
    double seconds = 0;
    double peak = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        QStringList args = command;
        // The tool's command stays first and its own arguments last: "import-m3u URL" becomes
        // "import-m3u --db DIR --playlist 1 URL". The command list must therefore not be empty.
        args.insert(1, QStringLiteral("--db"));
        args.insert(2, dir.path());
        args.insert(3, QStringLiteral("--playlist"));
        args.insert(4, QStringLiteral("1"));
        const std::optional<QJsonObject> report = bench::runToolOutcome(args);
        if (!report) {
            state.SkipWithError("no report");
            return;
        }
        // An error's text or the count as digits, so one expected string covers both kinds of
        // ending. The match is exact: rewording an error in the importer means changing it here
        // too.
        const QString outcome = report->contains(QStringLiteral("error"))
                                    ? report->value(QStringLiteral("error")).toString()
                                    : QString::number(report->value(QStringLiteral("count")).toInteger());
        if (outcome != expected) {
            state.SkipWithError(("ended in " + outcome).toStdString().c_str());
            return;
        }
        // The tool's own measure, so starting the process is not in it.
        seconds = std::max(seconds, report->value(QStringLiteral("elapsed_ms")).toDouble() / 1000);
        peak = std::max(peak, bench::peakMemoryMbOf(report));
    }
    state.counters["seconds"] = seconds;
    state.counters["peak_MB"] = peak;
}

// The prefix is joined straight to the server's url, so it has no leading slash here, unlike in
// panelAt.
QStringList xtream(const char *prefix)
{
    return {QStringLiteral("import-xtream"), QStringLiteral("--server"), server().url + QLatin1String(prefix),
            QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--password"), QStringLiteral("p"),
            QStringLiteral("--kind"), QStringLiteral("live")};
}

const char kTimeGoal[] = "<= 120 (fresh process)";
const char kPeakGoal[] = "<= 300 (fresh process)";

} // namespace

// The arguments land inside the function body, so server() first runs when a benchmark runs, not
// at registration. They are variadic because the braced lists contain commas. The goal names must
// match the counters that runHostile sets.
#define HOSTILE_BENCH(Name, ...)                                                                                      \
    static void Name(benchmark::State &state) { runHostile(state, __VA_ARGS__); }                                     \
    BENCHMARK(Name)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();                                           \
    static telvora::bench::Goal Name##Time(#Name "/seconds", kTimeGoal);                                               \
    static telvora::bench::Goal Name##Peak(#Name "/peak_MB", kPeakGoal)

HOSTILE_BENCH(HostileEndlessGuide,
              {QStringLiteral("import-guide"), QStringLiteral("--server"), server().url + QLatin1String("guide"),
               QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--password"), QStringLiteral("p")},
              QStringLiteral("The programme guide is too large."));
HOSTILE_BENCH(HostileEndlessPlaylist, {QStringLiteral("import-m3u"), server().url + QLatin1String("endless.m3u")},
              QStringLiteral("The playlist has too many channels."));
HOSTILE_BENCH(HostileGzipBombPlaylist, {QStringLiteral("import-m3u"), server().url + QLatin1String("bomb.m3u")},
              QStringLiteral("The playlist is too large."));
// Both entries are expected to count, the one with the long name too.
HOSTILE_BENCH(HostileLongNamePlaylist, {QStringLiteral("import-m3u"), server().url + QLatin1String("long-name.m3u")},
              QStringLiteral("2"));
HOSTILE_BENCH(HostileGzipBombItems, xtream("bomb"), QStringLiteral("The catalogue is too large."));
HOSTILE_BENCH(HostileEndlessItems, xtream("endless"), QStringLiteral("The catalogue has too many entries."));
HOSTILE_BENCH(HostileMillionCategories, xtream("categories"), QStringLiteral("The catalogue has too many categories."));
// Three items are sent and two are expected, unlike in the playlist, where the long name still
// counts.
HOSTILE_BENCH(HostileLongNameItems, xtream("long-name"), QStringLiteral("2"));
