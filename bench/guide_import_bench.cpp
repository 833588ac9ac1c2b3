// The programme guide import end to end against a local test server sending a chunked XMLTV
// file of 500,000 programmes (about 140 MB), downloaded, parsed and stored as one guide
// generation. Beside it: the parse alone (no database, bytes in memory in the same pieces),
// the floor of the same programmes through one bare prepared INSERT loop, the hand-written
// import of the same download on bytes (import_floor.h), and the peak memory of a fresh
// telvora-tool process running the same import. Last, the guide of the stand-in's panel of
// 100,000 channels (tools/telvora-demo, about 1.5 million programmes in the coming 12 hours)
// imported by a fresh telvora-tool process: its time and peak memory.

#include "import_support.h"
#include "goals.h"
#include "import_floor.h"
#include "stand_in.h"
#include "writer_floor.h"

#include "base/clock.h"
#include "base/workers.h"
#include "catalogue/schema.h"
#include "sources/guide_import.h"
#include "support/http_test_server.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpTestServer;

namespace {

constexpr int kGuideChannels = 5'000;
constexpr int kPerChannel = 100;
// The count each complete import, parse or floor run is checked against. It holds only if the
// parser's time window touches every programme of the body.
constexpr qint64 kProgrammes = qint64(kGuideChannels) * kPerChannel;
constexpr qint64 kPiece = 64 * 1024;
// One minute in microseconds, the unit of the application clock and of the window limits used
// here.
constexpr qint64 kMinute = 60'000'000;

// "YYYYMMDDhhmmss +0100" of a time in microseconds.
QByteArray xmltvTime(qint64 micros)
{
    // Moves the time on by one hour, formats it as UTC and then labels it +0100, which names the
    // same instant: 12:00:00 UTC becomes "130000 +0100" after the date. An importer that ignored
    // the offset would be an hour out. Fractions of a second are dropped.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(micros / 1000 + 3'600'000, Qt::UTC);
    return t.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + " +0100";
}

// Every programme overlaps the coming 12 hours for about half an hour after the body is made:
// programme i of a channel starts 7 × i - 1 minutes from then and lasts an hour.
QByteArray guideBody()
{
    // Builds the whole guide in memory, channels first and then the programmes of each channel.
    // The times depend on the clock, so the body differs between runs, but the number of
    // programmes does not.
    static const char *words[] = {"Journal", "Sport", "Cinéma", "Météo", "Série", "Docs", "Jeunesse", "Musique"};
    const qint64 now = appClock().nowMicros();
    // The channels share one timetable, so the 200 time texts are formatted once here and not
    // again for each of the 500,000 programmes.
    QByteArray times[kPerChannel][2];
    for (int i = 0; i < kPerChannel; ++i) {
        // Programme 0 runs from minute -1 to 59 and programme 99 from minute 692 to 752. The last
        // one thus begins before the 12 hours (720 minutes) are over, and the first is still
        // running when they begin.
        const qint64 start = now + (7 * i - 1) * kMinute;
        times[i][0] = xmltvTime(start);
        times[i][1] = xmltvTime(start + 60 * kMinute);
    }
    QByteArray body;
    // About 152 million bytes, somewhat more than the finished body needs, so that appending does
    // not have to move the large buffer again and again.
    body.reserve(145 << 20);
    body += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"panel\">\n";
    for (int c = 0; c < kGuideChannels; ++c)
        body += "<channel id=\"ch" + QByteArray::number(c) + ".fr\"><display-name>Chaîne " + QByteArray::number(c) +
                "</display-name><icon src=\"http://img.example.net/" + QByteArray::number(c) + ".png\"/></channel>\n";
    for (int c = 0; c < kGuideChannels; ++c) {
        const QByteArray channel = "ch" + QByteArray::number(c) + ".fr";
        for (int i = 0; i < kPerChannel; ++i) {
            const QByteArray word = words[(c + i) % 8];
            // Titles with i divisible by 5 carry an "&amp;" entity, 20 in each channel, so the
            // parser has to decode text and cannot merely copy it. The accented letters add
            // multi-byte characters, some of which can be split between two pieces.
            body += "<programme start=\"" + times[i][0] + "\" stop=\"" + times[i][1] + "\" channel=\"" + channel +
                    "\">\n  <title lang=\"fr\">" + word + " " + QByteArray::number(i) +
                    (i % 5 ? "" : " &amp; compagnie") + "</title>\n  <desc lang=\"fr\">Épisode " +
                    QByteArray::number(c * 7 + i) +
                    " : une émission quotidienne avec les invités du jour et leurs nouvelles.</desc>\n"
                    "  <category lang=\"fr\">" + word + "</category>\n</programme>\n";
        }
    }
    body += "</tv>\n";
    return body;
}

// Made at the first call and kept until the process ends. The server, the parse and the size
// counters use the same bytes. Its times are fixed at that first call, so the count of kProgrammes
// can only be expected while the first programmes have not yet ended, up to 59 minutes later.
const QByteArray &body()
{
    static const QByteArray b = guideBody();
    return b;
}

// The server starts at the first use and stays up for later callers. It sends the body in chunks
// of kPiece, the same size parseGuideBytes feeds, so both parse the guide in comparable pieces.
bench::ServerThread &guideServer()
{
    static bench::SharedFixture<bench::ServerThread> fixture;
    return fixture.get([] {
        return std::make_unique<bench::ServerThread>([](HttpTestServer &server) {
            server.route("GET", "/xmltv.php", HttpAnswer::bytes(body(), "application/xml").chunked({kPiece}));
        });
    });
}

// Asking for the login also starts the server if it is not running yet, because the address is
// known only then.
XtreamCredentials guideLogin()
{
    return {guideServer().url, QStringLiteral("subscriber4821"), QStringLiteral("Pa55w0rd9377")};
}

// The import's parser without network or database. The window starts at the time of the call, as
// it does in the byte-level floor, and not when the body was made.
HeldGuide parseGuideBytes(const QByteArray &bytes)
{
    const qint64 now = appClock().nowMicros();
    GuideByteParser parser(now, now + qint64(kGuideWindowMinutes) * kMinute, guideInvalidTextMessage());
    // Each piece is a view into the bytes, so nothing is copied before the parser. The last piece
    // is whatever remains and may be shorter than 64 KiB.
    for (qint64 at = 0; at < bytes.size(); at += kPiece)
        parser.feed(QByteArrayView(bytes).sliced(at, std::min(kPiece, bytes.size() - at)));
    return parser.finish();
}

// Adds up the programmes kept for each channel, the number that must equal kProgrammes.
qint64 countOf(const HeldGuide &guide)
{
    qint64 n = 0;
    for (const auto &entry : guide.channels)
        n += qint64(entry.second.size());
    return n;
}

} // namespace

static void GuideParseAlone(benchmark::State &state)
{
    // Taken before the loop, so building the body at the first call is not timed.
    const QByteArray &bytes = body();
    for (auto _ : state) {
        const qint64 n = countOf(parseGuideBytes(bytes));
        // A parse that lost programmes would do less work and look faster, so it is reported as an
        // error instead of a result.
        if (n != kProgrammes)
            state.SkipWithError("short parse");
    }
    const double iterations = double(state.iterations());
    // A rate counter is divided by the elapsed time of all iterations, so the bytes are multiplied
    // by their number first. guide_MB is a plain value and is not.
    state.counters["MB_per_s"] = benchmark::Counter(double(bytes.size()) * iterations / 1e6, benchmark::Counter::kIsRate);
    state.counters["programmes_per_s"] =
        benchmark::Counter(double(kProgrammes) * iterations, benchmark::Counter::kIsRate);
    state.counters["guide_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(GuideParseAlone)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal guideParseGoal("GuideParseAlone/MB_per_s", ">= 100");

// Compares the import with two lower bounds: the parse plus the insert loop timed separately, and
// a hand-written import of the same download. The parts are summed over the iterations by
// timeImportRuns and its two callbacks; afterwards one more import in a separate process gives the
// peak memory.
static void GuideImportEndToEnd(benchmark::State &state)
{
    const QByteArray &bytes = body();
    const XtreamCredentials login = guideLogin();
    // The address for the byte-level floor. The path is appended without a slash, so the host must
    // already end in one. The import itself is given the login.
    const QString link = login.host + QStringLiteral("xmltv.php?username=") + login.username +
                         QStringLiteral("&password=") + login.password;
    double byteFloorSeconds = 0;
    const bench::ImportTimes times = bench::timeImportRuns(
        state,
        [&](const QString &dbPath) {
            const CatalogueTarget target(dbPath, CatalogueKindDb::guide, QStringLiteral("100"));
            QFuture<qint64> job = importGuideInWorker(login, kGuideWindowMinutes, target);
            // result() waits for the worker to finish. The comparison tells timeImportRuns whether
            // the whole guide was stored.
            return job.result() == kProgrammes;
        },
        [&](const QString &floorPath, bench::ImportTimes &t) {
            HeldGuide programmes;
            // The parsed programmes are kept and handed to the insert floor, so the two times
            // cover the two halves of the same work.
            t.parse += bench::secondsOf([&] { programmes = parseGuideBytes(bytes); });
            t.floor += bench::guideFloorSeconds(floorPath, programmes);
            const qint64 now = appClock().nowMicros();
            // Writes to a file name of its own, so it does not meet the database the insert floor
            // has just filled. It gets a fresh window of the same length as the import's.
            const bench::FloorRun run = bench::guideImportFloor(floorPath + QStringLiteral(".bytes"), link, now,
                                                                now + qint64(kGuideWindowMinutes) * kMinute);
            if (run.rows != kProgrammes)
                state.SkipWithError("short floor");
            // Kept outside ImportTimes, whose parse and floor sums make up the other ratio.
            byteFloorSeconds += run.seconds;
        });
    const double n = double(state.iterations());
    state.counters["MB_per_s"] = double(bytes.size()) * n / times.import / 1e6;
    state.counters["programmes_per_s"] = double(kProgrammes) * n / times.import;
    state.counters["parse_alone_ms"] = times.parse / n * 1e3;
    state.counters["insert_floor_ms"] = times.floor / n * 1e3;
    // Both sides are sums over the same iterations, so the ratio needs no division by n. Unlike
    // the import, neither part in the divisor downloads anything.
    state.counters["ratio"] = times.import / (times.parse + times.floor);
    state.counters["byte_floor_ms"] = byteFloorSeconds / n * 1e3;
    state.counters["floor_ratio"] = times.import / byteFloorSeconds;
    QTemporaryDir dir;
    // A separate process, because this one already holds the whole body and the server's memory,
    // which would hide the import's own peak. The server of this process answers it.
    const std::optional<QJsonObject> report =
        bench::runToolReport({"import-guide", "--db", dir.path(), "--playlist", "100", "--server", login.host,
                              "--user", login.username, "--password", login.password});
    const bool whole = report && report->value(QStringLiteral("count")).toInteger() == kProgrammes;
    // -1 stands for no valid figure: the tool gave no report or stored a different number of
    // programmes. A peak from a partial import would look too good.
    state.counters["peak_MB"] = whole ? bench::peakMemoryMbOf(report) : -1;
}
BENCHMARK(GuideImportEndToEnd)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal guideImportGoal("GuideImportEndToEnd/ratio",
                                            "<= 1.3 (import / (parse alone + insert floor))");
static telvora::bench::Goal guideFloorGoal("GuideImportEndToEnd/floor_ratio",
                                           "<= 1.2 (import / byte-level hand-written import)");
static telvora::bench::Goal guidePeakGoal("GuideImportEndToEnd/peak_MB", "<= 200 (fresh process)");

// The stand-in's guide of 100,000 channels, once, in a fresh tool process.
static void StandInGuideImport(benchmark::State &state)
{
    constexpr int kStandInChannels = 100'000;
    // Lives until the function returns, so the panel is there for the whole import and is gone for
    // whatever runs next.
    bench::StandIn standIn;
    const std::optional<bench::StandIn::Panel> panel = standIn.start(kStandInChannels);
    if (!panel) {
        state.SkipWithError("telvora-demo did not start");
        return;
    }
    double seconds = 0;
    double peak = 0;
    qint64 count = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::optional<QJsonObject> report =
            bench::runToolOutcome({"import-guide", "--db", dir.path(), "--playlist", "100", "--server", panel->origin,
                                   "--user", panel->user, "--password", panel->password});
        // The outcome can be a report that carries an error text. That text is passed on as the
        // reason; without any report there is only "no report".
        if (!report || report->contains(QStringLiteral("error"))) {
            state.SkipWithError(report ? report->value(QStringLiteral("error")).toString().toStdString().c_str()
                                       : "no report");
            // Leaving the loop early is allowed after SkipWithError, and no counters are set for a
            // failed run.
            return;
        }
        count = report->value(QStringLiteral("count")).toInteger();
        // The tool's own elapsed time, not the time of this loop. Time and peak keep the largest
        // value, so with more iterations the counters would show the worst run.
        seconds = std::max(seconds, report->value(QStringLiteral("elapsed_ms")).toDouble() / 1000);
        peak = std::max(peak, bench::peakMemoryMbOf(report));
    }
    state.counters["programmes"] = double(count);
    state.counters["seconds"] = seconds;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(StandInGuideImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
static telvora::bench::Goal standInGuidePeakGoal("StandInGuideImport/peak_MB", "<= 300 (fresh process)");
