#pragma once
// What the import benchmarks share: the tests' HTTP server on a thread of its own (so that the
// measuring thread may block on the imports it serves), a stopwatch, and a fresh telvora-tool
// process whose own report gives the peak memory.

#include "fixtures.h"

#include "catalogue/schema.h"
#include "catalogue/writer.h"
#include "support/http_test_server.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

namespace telvora::bench {

class ServerThread {
public:
    // routes runs on the server's thread, once, before the constructor returns.
    explicit ServerThread(const std::function<void(test::HttpTestServer &)> &routes)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                m_server = new test::HttpTestServer;
                routes(*m_server);
                url = m_server->url("/").toString();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString url;

private:
    QThread m_thread;
    QObject m_context;
    test::HttpTestServer *m_server = nullptr;
};

inline double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The JSON report of a telvora-tool run; none when it failed.
inline std::optional<QJsonObject> runToolReport(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(TELVORA_TOOL_PATH), args);
    if (!tool.waitForFinished(600'000) || tool.exitCode() != 0)
        return std::nullopt;
    return QJsonDocument::fromJson(tool.readAllStandardOutput().trimmed()).object();
}

// The JSON report of a telvora-tool run that may fail (its report then carries "error"); none
// when it printed none.
inline std::optional<QJsonObject> runToolOutcome(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(TELVORA_TOOL_PATH), args);
    if (!tool.waitForFinished(600'000) || tool.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    const QJsonDocument report = QJsonDocument::fromJson(tool.readAllStandardOutput().trimmed());
    return report.isObject() ? std::optional<QJsonObject>(report.object()) : std::nullopt;
}

// Peak resident memory (MB) of a report: the tool's own high-water mark, so the parent's memory
// does not count in it; -1 when unknown.
inline double peakMemoryMbOf(const std::optional<QJsonObject> &report)
{
    const qint64 kb = report ? report->value(QStringLiteral("peak_kb")).toInteger(-1) : -1;
    return kb < 0 ? -1 : double(kb) / 1024.0;
}

// Seconds summed over the iterations of an import bench.
struct ImportTimes {
    double import = 0;
    double parse = 0;
    double floor = 0;
};

// Each iteration in fresh databases: import(dbPath) timed (false for a short import), then,
// untimed, parseAndFloor(floorPath, times) adds the same body parsed alone and its floor.
template <typename Import, typename ParseAndFloor>
ImportTimes timeImportRuns(benchmark::State &state, Import import, ParseAndFloor parseAndFloor)
{
    ImportTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("catalogue.db"));
        const QString floorPath = dir.filePath(QStringLiteral("floor.db"));
        openCatalogueConnection(dbPath, kWriterCacheKiB);
        openCatalogueConnection(floorPath, kWriterCacheKiB);
        state.ResumeTiming();
        times.import += secondsOf([&] {
            if (!import(dbPath))
                state.SkipWithError("short import");
        });
        state.PauseTiming();
        parseAndFloor(floorPath, times);
        state.ResumeTiming();
    }
    return times;
}

} // namespace telvora::bench
