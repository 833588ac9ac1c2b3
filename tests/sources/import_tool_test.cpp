/*
 * Starts the import tool as a separate process against an HTTP server living in the test, and
 * checks its exit code, the JSON on standard output and the text on standard error. The two good
 * imports and the failing one share a database folder. The test's own thread answers the tool's
 * requests, so it must keep its event loop running until the tool ends.
 */
#include "source_test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

struct ToolRun {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Runs the tool while this thread's loop serves the test server.
ToolRun runTool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TELVORA_TOOL_PATH), args);
    // A blocking wait would leave the tool's requests unanswered, and both sides would hang until
    // a timeout.
    EXPECT_TRUE(pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 30'000));
    // Output that isn't a JSON object gives an empty one here, so the value checks fail and not
    // this function.
    return {process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object(),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST_F(TempDirTest, ImportToolRunsTheRealJobs)
{
    HttpTestServer server;
    // Chunks of nine bytes cut through the lines. The second address has no #EXTINF and still
    // makes a channel, hence the count of 2.
    server.route("GET", "/list.m3u", HttpAnswer::bytes("#EXTM3U\n#EXTINF:-1,A\nhttp://a\nhttp://b\n").chunked({9}));
    FakePanel panel(server);
    panel.on(QString(), loginAnswer());
    panel.on(QStringLiteral("get_live_categories"), HttpAnswer::json("[]"));
    panel.on(QStringLiteral("get_live_streams"), HttpAnswer::json(R"([{"stream_id":1,"name":"One"}])"));
    const QString db = path(QStringLiteral("db"));

    const ToolRun m3u = runTool({"import-m3u", "--db", db, "--playlist", "1", server.url("/list.m3u").toString()});
    EXPECT_EQ(m3u.exitCode, 0) << m3u.err.toStdString();
    EXPECT_EQ(m3u.json.value(QStringLiteral("count")).toInteger(), 2);
    EXPECT_TRUE(m3u.json.value(QStringLiteral("elapsed_ms")).isDouble());

    const ToolRun live = runTool({"import-xtream", "--db", db, "--playlist", "2", "--server", server.url("/").toString(),
                                  "--user", "user", "--password", "secret+1", "--kind", "live"});
    EXPECT_EQ(live.exitCode, 0) << live.err.toStdString();
    EXPECT_EQ(live.json.value(QStringLiteral("count")).toInteger(), 1);
    EXPECT_EQ(live.json.value(QStringLiteral("expiry")).toInteger(), 1'900'000'000'000);

    // No route exists for this path, so the server answers 404; the error goes to standard error
    // with the command's name in front.
    const ToolRun missing = runTool({"import-m3u", "--db", db, "--playlist", "1", server.url("/gone").toString()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.trimmed(), QStringLiteral("import-m3u: HTTP 404"));
}
