// Catalogue writers in separate processes (telvora-tool, the app's own import code): two imports
// of one playlist at once, imports killed at several points, and a volume that fills up.

#include "support/async.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <map>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpGate;
using telvora::test::HttpTestServer;
using telvora::test::pumpUntil;

namespace {

// The volume of the full-disk test, and an import whose data (some 23 MB with its search index)
// fits in it only when the log does not take its full 64 MiB on top and the writer keeps no
// more room back than a small floor.
constexpr qint64 kVolumeBytes = 40 * 1024 * 1024;
constexpr int kFittingChannels = 60'000;

// An M3U playlist of n channels whose names carry the tag.
QByteArray playlistBody(int n, const QString &tag)
{
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < n; ++i) {
        body += QStringLiteral("#EXTINF:-1 group-title=\"Group %1\",%2 channel %3\nhttp://streams.example/%2/%3.ts\n")
                    .arg(i % 40)
                    .arg(tag)
                    .arg(i)
                    .toUtf8();
    }
    return body;
}

// The playlist sent in pieces of `piece` bytes `delayMs` apart, so that an import lasts as long
// as a test needs.
HttpAnswer slowPlaylist(int n, const QString &tag, qint64 piece, int delayMs)
{
    return HttpAnswer::bytes(playlistBody(n, tag), "audio/x-mpegurl").inPieces({piece}).delayChunks(delayMs);
}

struct ToolOutcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// A tool process run while the test's server answers it.
class ToolProcess {
public:
    void start(const QStringList &args)
    {
        m_process.start(QStringLiteral(TELVORA_TOOL_PATH), args);
        EXPECT_TRUE(m_process.waitForStarted());
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    ToolOutcome finish(int limitMs = 60'000)
    {
        EXPECT_TRUE(pumpUntil([this] { return !running(); }, limitMs));
        return {m_process.exitCode(), QString::fromUtf8(m_process.readAllStandardOutput()),
                QString::fromUtf8(m_process.readAllStandardError())};
    }
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        pumpUntil([this] { return !running(); });
    }

private:
    QProcess m_process;
};

ToolOutcome runTool(const QStringList &args)
{
    ToolProcess tool;
    tool.start(args);
    return tool.finish();
}

class CatalogueWriterProcesses : public telvora::test::TempDirTest {
protected:
    QString folder() const { return path(QStringLiteral("catalogue")); }
    QStringList importArgs(const QString &path, const QString &folder) const
    {
        return {QStringLiteral("import-m3u"), QStringLiteral("--db"), folder, QStringLiteral("--playlist"),
                QStringLiteral("100"), server.url(path.toUtf8()).toString()};
    }
    QJsonObject usage(const QString &folder)
    {
        const ToolOutcome run = runTool({QStringLiteral("db-usage"), QStringLiteral("--db"), folder});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
    // The channels catalogue of playlist 100: its stored generation and count and the rows of
    // every generation present.
    struct Catalogue {
        qint64 gen = 0;
        qint64 count = -1;
        std::map<qint64, qint64> rows;
    };
    static Catalogue channels(const QJsonObject &usage)
    {
        Catalogue found;
        for (const QJsonValue &v : usage.value(QStringLiteral("catalogues")).toArray()) {
            const QJsonObject c = v.toObject();
            if (c.value(QStringLiteral("playlist")).toString() != QLatin1String("100") ||
                c.value(QStringLiteral("kind")).toString() != QLatin1String("channels"))
                continue;
            found.gen = c.value(QStringLiteral("gen")).toInteger();
            found.count = c.value(QStringLiteral("count")).toInteger(-1);
            const QJsonObject rows = c.value(QStringLiteral("rows")).toObject();
            for (auto it = rows.begin(); it != rows.end(); ++it)
                found.rows[it.key().toLongLong()] = it.value().toInteger();
        }
        return found;
    }
    static qint64 diskBytes(const QJsonObject &usage)
    {
        return usage.value(QStringLiteral("file_bytes")).toInteger() + usage.value(QStringLiteral("wal_bytes")).toInteger();
    }

    // Runs the script as root in a mount namespace of its own, over a file system of
    // kVolumeBytes mounted at $VOLUME; $TOOL is telvora-tool and $BASE the server's address.
    // `step NAME ARGS…` runs the tool and prints "== NAME", its output and "rc=" its exit code;
    // the answer maps each name to what was printed after it. None when no file system can be
    // made here.
    std::optional<std::map<QString, QString>> runOnVolume(const QString &steps, QString &output)
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (::geteuid() != 0 || unshare.isEmpty())
            return std::nullopt;
        const QString volume = path(QStringLiteral("volume"));
        if (!QDir().mkpath(volume))
            return std::nullopt;
        const QString script = QStringLiteral(R"(
            mount -t tmpfs -o size=%1 tmpfs "$VOLUME" || exit 77
            step() { name=$1; shift; echo "== $name"; "$TOOL" "$@"; echo "rc=$?"; }
        )").arg(kVolumeBytes) + steps;
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOLUME"), volume);
        env.insert(QStringLiteral("TOOL"), QStringLiteral(TELVORA_TOOL_PATH));
        env.insert(QStringLiteral("BASE"), server.url("").toString());
        shell.setProcessEnvironment(env);
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                              QStringLiteral("sh"), QStringLiteral("-c"), script});
        EXPECT_TRUE(pumpUntil([&] { return shell.state() == QProcess::NotRunning; }, 300'000));
        if (shell.exitCode() == 77)
            return std::nullopt;
        output = QString::fromUtf8(shell.readAllStandardOutput());
        std::map<QString, QString> printed;
        QString name;
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("== ")))
                name = line.mid(3);
            else
                printed[name] += line + QLatin1Char('\n');
        }
        return printed;
    }

    HttpTestServer server;
};

} // namespace

// Two processes import the same playlist at once, in either order and with several head starts:
// the catalogue that stays current always holds exactly the rows its stored count says, it is
// the import that started last, and an older import that finishes after it fails with its
// reason instead of putting its rows back.
TEST_F(CatalogueWriterProcesses, TwoImportsOfOnePlaylistAtOnceLeaveAWholeCatalogue)
{
    server.route("GET", "/big.m3u", slowPlaylist(30'000, QStringLiteral("big"), 96 * 1024, 40));
    server.route("GET", "/small.m3u", slowPlaylist(9'000, QStringLiteral("small"), 8 * 1024, 20));
    struct Case {
        const char *first;
        const char *second;
        int headStartMs;
    };
    const Case cases[] = {{"/big.m3u", "/small.m3u", 0},   {"/small.m3u", "/big.m3u", 0},
                          {"/big.m3u", "/small.m3u", 300}, {"/small.m3u", "/big.m3u", 300},
                          {"/big.m3u", "/small.m3u", 900}, {"/small.m3u", "/big.m3u", 900}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second + " after " + std::to_string(c.headStartMs) + " ms");
        const QString db = path(QStringLiteral("round%1").arg(++round));
        ToolProcess first;
        ToolProcess second;
        const int asked = int(server.requests(c.first).size());
        first.start(importArgs(QString::fromLatin1(c.first), db));
        // The head start counts from the first's download, which begins once its writer has
        // taken a generation (a process may take long to start).
        if (c.headStartMs > 0)
            ASSERT_TRUE(server.waitForRequests(c.first, asked + 1, 30'000));
        QElapsedTimer headStart;
        headStart.start();
        pumpUntil([&] { return headStart.elapsed() >= c.headStartMs; }, c.headStartMs + 1000);
        second.start(importArgs(QString::fromLatin1(c.second), db));
        const ToolOutcome a = first.finish();
        const ToolOutcome b = second.finish();
        const qint64 secondCount = QString::fromLatin1(c.second) == QLatin1String("/big.m3u") ? 30'000 : 9'000;

        // The current catalogue is whole: its rows are those its count says.
        const Catalogue live = channels(usage(db));
        ASSERT_TRUE(live.rows.count(live.gen));
        EXPECT_EQ(live.rows.at(live.gen), live.count);
        EXPECT_TRUE(a.exitCode == 0 || b.exitCode == 0);
        // An import that lost failed with its reason and took its rows with it; when both
        // succeeded the first stays as the previous generation.
        for (const ToolOutcome *run : {&a, &b}) {
            if (run->exitCode != 0)
                EXPECT_TRUE(run->err.contains(QStringLiteral("A newer import of this catalogue was saved first.")))
                    << run->err.toStdString();
        }
        EXPECT_EQ(live.rows.size(), a.exitCode == 0 && b.exitCode == 0 ? 2u : 1u);
        // Given a head start, the first surely took its generation first: the second, started
        // last, is the one that stays current.
        if (c.headStartMs > 0) {
            EXPECT_EQ(b.exitCode, 0) << b.err.toStdString();
            EXPECT_EQ(live.count, secondCount);
        }
        EXPECT_EQ(usage(db).value(QStringLiteral("writers")).toInt(), 0);
    }
}

// Imports killed before any row, after a few batches, late in the download and once the whole
// answer was sent; then one good import: no row of another generation is left and the file is
// about the size of that one catalogue. The answer goes silent at the kill point until the import
// has been killed, so that none gets further while the test looks, and none commits.
TEST_F(CatalogueWriterProcesses, KilledImportsLeaveNothingOnceOneImportSucceeds)
{
    const int n = 40'000;
    server.route("GET", "/fast.m3u", slowPlaylist(n, QStringLiteral("fast"), 1024 * 1024, 0));

    // One catalogue alone, imported into a file of its own, is the yardstick.
    ASSERT_EQ(runTool(importArgs(QStringLiteral("/fast.m3u"), path(QStringLiteral("alone")))).exitCode, 0);
    const qint64 alone = diskBytes(usage(path(QStringLiteral("alone"))));

    // Kill points by the rows the killed import had written, and one at the end of the answer.
    for (const int rowsWritten : {0, 2'000, 26'000, -1}) {
        SCOPED_TRACE(rowsWritten);
        // The answer stops after the entry that follows the kill point's last row, or sends the
        // whole body chunked and holds back its end; the gate is never opened (the kill ends
        // the answer) and tells when the answer has reached that point.
        HttpGate never;
        HttpAnswer doomedAnswer = slowPlaylist(n, QStringLiteral("slow"), 48 * 1024, 30);
        if (rowsWritten < 0)
            doomedAnswer.chunked().stallAfter(doomedAnswer.body.size(), never);
        else
            doomedAnswer.stallAfter(rowsWritten == 0 ? 0 : playlistBody(rowsWritten + 1, QStringLiteral("slow")).size(), never);
        server.route("GET", "/slow.m3u", doomedAnswer);
        const int requestsBefore = int(server.requests("/slow.m3u").size());
        ToolProcess doomed;
        doomed.start(importArgs(QStringLiteral("/slow.m3u"), folder()));
        ASSERT_TRUE(server.waitForRequests("/slow.m3u", requestsBefore + 1, 20'000));
        ASSERT_TRUE(pumpUntil([&] { return never.waiting() == 1; }, 30'000));
        if (rowsWritten > 0) {
            ASSERT_TRUE(pumpUntil(
                [&] {
                    // The killed imports' generations stay until the good one: the newest is this one's.
                    const Catalogue c = channels(usage(folder()));
                    return !c.rows.empty() && c.rows.rbegin()->second >= rowsWritten;
                },
                60'000));
        }
        ASSERT_TRUE(doomed.running());
        doomed.kill();
        // Killed before its end: no import of the playlist was ever saved.
        EXPECT_EQ(channels(usage(folder())).count, -1);
    }

    const ToolOutcome good = runTool(importArgs(QStringLiteral("/fast.m3u"), folder()));
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    const QJsonObject after = usage(folder());
    const Catalogue live = channels(after);
    EXPECT_EQ(live.count, n);
    EXPECT_EQ(live.rows, (std::map<qint64, qint64>{{live.gen, n}}));
    EXPECT_EQ(after.value(QStringLiteral("writers")).toInt(), 0);
    EXPECT_LE(diskBytes(after), alone * 3 / 2) << "alone " << alone << ", after the kills " << diskBytes(after);
}

// A volume the test makes (a small file system in a mount namespace of its own): an import too
// large for it fails with the message, leaves the log empty and the room free (its rows need
// more log than the room left for one deletion, so they go in steps), and the next imports work
// as soon as their data fits, also one whose data fits only without a full-size log.
TEST_F(CatalogueWriterProcesses, AFullVolumeFailsWithTheMessageAndTheNextImportThatFits)
{
    server.route("GET", "/small.m3u", slowPlaylist(2'041, QStringLiteral("small"), 1024 * 1024, 0));
    server.route("GET", "/huge.m3u", slowPlaylist(400'000, QStringLiteral("huge"), 1024 * 1024, 0));
    server.route("GET", "/fits.m3u", slowPlaylist(kFittingChannels, QStringLiteral("fits"), 1024 * 1024, 0));
    QString output;
    const std::optional<std::map<QString, QString>> ran = runOnVolume(QStringLiteral(R"(
        import() { step "$1" import-m3u --db "$VOLUME/cat" --playlist 100 "$BASE/$2.m3u"; }
        import small small
        import huge huge
        step afterHuge db-usage --db "$VOLUME/cat"
        echo "== room"; df -B1 --output=avail "$VOLUME" | tail -1
        import again small
        import fits fits
        step afterFits db-usage --db "$VOLUME/cat"
    )"), output);
    if (!ran)
        GTEST_SKIP() << "no file system could be mounted here";
    std::map<QString, QString> steps = *ran;
    SCOPED_TRACE(output.toStdString());
    EXPECT_TRUE(steps["small"].contains(QStringLiteral("rc=0")));
    EXPECT_TRUE(steps["huge"].contains(QStringLiteral("import-m3u: Not enough disk space to save the catalogue.")));
    EXPECT_TRUE(steps["huge"].contains(QStringLiteral("rc=1")));
    // The small catalogue is left whole, alone, with an empty log and the room given back.
    const QJsonObject afterHuge = QJsonDocument::fromJson(steps["afterHuge"].section(QLatin1Char('\n'), 0, 0).toUtf8()).object();
    const Catalogue kept = channels(afterHuge);
    EXPECT_EQ(kept.count, 2'041);
    EXPECT_EQ(kept.rows, (std::map<qint64, qint64>{{kept.gen, 2'041}}));
    EXPECT_EQ(afterHuge.value(QStringLiteral("writers")).toInt(), 0);
    EXPECT_LT(diskBytes(afterHuge), 4 * 1024 * 1024);
    EXPECT_GT(steps["room"].trimmed().toLongLong(), kVolumeBytes - 6 * 1024 * 1024);
    EXPECT_TRUE(steps["again"].contains(QStringLiteral("\"count\":2041")));
    EXPECT_TRUE(steps["fits"].contains(QStringLiteral("\"count\":%1").arg(kFittingChannels))) << steps["fits"].toStdString();
    const Catalogue fitted = channels(QJsonDocument::fromJson(steps["afterFits"].section(QLatin1Char('\n'), 0, 0).toUtf8()).object());
    EXPECT_EQ(fitted.count, kFittingChannels);
    EXPECT_EQ(fitted.rows.at(fitted.gen), kFittingChannels);
}

// The guide on the same volume: one too large for it fails with the channel writer's message and
// gives the room back; the guide stored before stays current, and the next one that fits is
// stored.
TEST_F(CatalogueWriterProcesses, AGuideTooLargeForTheVolumeFailsWithTheMessageAndKeepsThePreviousOne)
{
    // Every programme is on now, so that all are kept; the tool reads the system clock.
    const auto guide = [](int programmes, const QString &tag) {
        const auto time = [](int minutes) {
            return QDateTime::currentDateTimeUtc().addSecs(minutes * 60).toString(QStringLiteral("yyyyMMddhhmmss")) +
                   QStringLiteral(" +0000");
        };
        const QString title = tag + QStringLiteral(" ") + QString(400, QLatin1Char('t'));
        QByteArray body = "<tv>\n";
        for (int i = 0; i < programmes; ++i) {
            body += QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"%3.%4\"><title>%5</title></programme>\n")
                        .arg(time(-30), time(90), tag)
                        .arg(i)
                        .arg(title)
                        .toUtf8();
        }
        return HttpAnswer::bytes(body + "</tv>\n", "application/xml");
    };
    server.route("GET", "/small/xmltv.php", guide(200, QStringLiteral("small")));
    server.route("GET", "/huge/xmltv.php", guide(60'000, QStringLiteral("huge")));
    server.route("GET", "/fits/xmltv.php", guide(2'000, QStringLiteral("fits")));
    QString output;
    const std::optional<std::map<QString, QString>> ran = runOnVolume(QStringLiteral(R"(
        guide() { step "$1" import-guide --db "$VOLUME/cat" --playlist 100 --server "$BASE/$1" --user u --password p; }
        now() { step "$1" now --db "$VOLUME/cat" --playlist 100 --channel "$2"; }
        guide small
        guide huge
        now afterHuge small.7
        step usage db-usage --db "$VOLUME/cat"
        echo "== room"; df -B1 --output=avail "$VOLUME" | tail -1
        guide fits
        now afterFits fits.7
    )"), output);
    if (!ran)
        GTEST_SKIP() << "no file system could be mounted here";
    std::map<QString, QString> steps = *ran;
    SCOPED_TRACE(output.toStdString());
    EXPECT_TRUE(steps["small"].contains(QStringLiteral("\"count\":200")));
    EXPECT_TRUE(steps["huge"].contains(QStringLiteral("import-guide: Not enough disk space to save the catalogue.")));
    EXPECT_TRUE(steps["huge"].contains(QStringLiteral("rc=1")));
    EXPECT_TRUE(steps["afterHuge"].contains(QStringLiteral("\"title\":\"small ")));
    const QJsonObject usage = QJsonDocument::fromJson(steps["usage"].section(QLatin1Char('\n'), 0, 0).toUtf8()).object();
    EXPECT_LT(diskBytes(usage), 4 * 1024 * 1024);
    EXPECT_GT(steps["room"].trimmed().toLongLong(), kVolumeBytes - 6 * 1024 * 1024);
    EXPECT_TRUE(steps["fits"].contains(QStringLiteral("\"count\":2000")));
    EXPECT_TRUE(steps["afterFits"].contains(QStringLiteral("\"title\":\"fits ")));
}
