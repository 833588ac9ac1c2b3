#include "base/clock.h"
#include "catalogue/catalogue_store.h"
#include "source_test_support.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The tool runs on the system clock: times around the real now, in UTC.
QByteArray xmltvTimeFromNow(qint64 minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(minutes * 60).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() +
           " +0000";
}

QByteArray guideProgramme(const QByteArray &channel, qint64 fromMinutes, qint64 toMinutes, const QByteArray &title)
{
    return "<programme start=\"" + xmltvTimeFromNow(fromMinutes) + "\" stop=\"" + xmltvTimeFromNow(toMinutes) +
           "\" channel=\"" + channel + "\"><title>" + title + "</title></programme>\n";
}

} // namespace

TEST_F(TempDirTest, ImportGuideToolStoresTheComingHours)
{
    HttpTestServer server;
    const QByteArray guide = "<tv>" + guideProgramme("a", -30, 30, "Now") + guideProgramme("a", 30, 90, "Next") +
                             guideProgramme("b", -120, -60, "Gone") + guideProgramme("b", 800, 900, "Tomorrow") +
                             "</tv>";
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide, "application/xml").chunked({17}));
    const QString db = path(QStringLiteral("db"));
    const QStringList login = {"--server", server.url("/").toString(), "--user", "user", "--password", "secret+1"};

    QProcess tool;
    tool.start(QStringLiteral(TELVORA_TOOL_PATH), QStringList{"import-guide", "--db", db, "--playlist", "7"} + login);
    ASSERT_TRUE(pumpUntil([&] { return tool.state() == QProcess::NotRunning; }, 30'000));
    const QJsonObject result = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(result.value(QStringLiteral("count")).toInteger(), 2);
    EXPECT_TRUE(result.value(QStringLiteral("elapsed_ms")).isDouble());
    const HttpRequestRecord request = server.requests("/xmltv.php").value(0);
    EXPECT_EQ(request.query, QByteArray("username=user&password=secret%2B1"));

    openCatalogueDatabase(db);
    QStringList titles;
    for (const DbRow &row : catalogueStore().uiConnection()->query(
             QStringLiteral("SELECT channel, title FROM programs WHERE playlist = '7' ORDER BY start")))
        titles.append(row.text(QStringLiteral("channel")) + ":" + row.text(QStringLiteral("title")));
    catalogueStore().reset();
    EXPECT_EQ(titles, QStringList({QStringLiteral("a:Now"), QStringLiteral("a:Next")}));

    server.route("GET", "/xmltv.php", HttpAnswer::status(404));
    QProcess failing;
    failing.start(QStringLiteral(TELVORA_TOOL_PATH), QStringList{"import-guide", "--db", db, "--playlist", "7"} + login);
    ASSERT_TRUE(pumpUntil([&] { return failing.state() == QProcess::NotRunning; }, 30'000));
    EXPECT_EQ(failing.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(failing.readAllStandardError()).trimmed(), QStringLiteral("import-guide: HTTP 404"));
}
