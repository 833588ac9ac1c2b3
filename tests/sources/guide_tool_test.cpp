/*
 * Runs the import-guide command of the tool as a separate process against a test HTTP server, then
 * checks its exit code, its output, the requests it made and the rows it left. A manual clock in
 * the test could not reach that process, so guides are built around the real time or the tool is
 * told the time with --at. The cases expect exit code 0 for a finished import, 1 for a failed
 * download and 2 for arguments it refuses before asking the server.
 */
#include "base/clock.h"
#include "catalogue/catalogue_store.h"
#include "source_test_support.h"

#include <QDateTime>
#include <QFile>
#include <QProcessEnvironment>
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
    // addSecs takes seconds, hence the factor 60; negative minutes give a time in the past.
    return QDateTime::currentDateTimeUtc().addSecs(minutes * 60).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() +
           " +0000";
}

// Offsets are minutes from the real now. Channel and title go in unescaped, so they must be plain
// text.
QByteArray guideProgramme(const QByteArray &channel, qint64 fromMinutes, qint64 toMinutes, const QByteArray &title)
{
    return "<programme start=\"" + xmltvTimeFromNow(fromMinutes) + "\" stop=\"" + xmltvTimeFromNow(toMinutes) +
           "\" channel=\"" + channel + "\"><title>" + title + "</title></programme>\n";
}

} // namespace

TEST_F(TempDirTest, ImportGuideToolStoresTheComingHours)
{
    HttpTestServer server;
    // Two of the four are kept. "Gone" ended an hour ago, and "Tomorrow" starts in 800 minutes,
    // past the hours kept by default.
    const QByteArray guide = "<tv>" + guideProgramme("a", -30, 30, "Now") + guideProgramme("a", 30, 90, "Next") +
                             guideProgramme("b", -120, -60, "Gone") + guideProgramme("b", 800, 900, "Tomorrow") +
                             "</tv>";
    // Chunks far shorter than a programme element, so the tool has to join pieces while it reads.
    server.route("GET", "/xmltv.php", HttpAnswer::bytes(guide, "application/xml").chunked({17}));
    const QString db = path(QStringLiteral("db"));
    // The "+" is there on purpose: in a query it can be read as a space, so it must be sent as
    // %2B.
    const QStringList login = {"--server", server.url("/").toString(), "--user", "user", "--password", "secret+1"};

    QProcess tool;
    tool.start(QStringLiteral(TELVORA_TOOL_PATH), QStringList{"import-guide", "--db", db, "--playlist", "7"} + login);
    // QProcess learns of the exit through events, so they are pumped while waiting, for 30 seconds
    // at most.
    ASSERT_TRUE(pumpUntil([&] { return tool.state() == QProcess::NotRunning; }, 30'000));
    const QJsonObject result = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(result.value(QStringLiteral("count")).toInteger(), 2);
    // The time differs from run to run, so the test checks just that a number is there.
    EXPECT_TRUE(result.value(QStringLiteral("elapsed_ms")).isDouble());
    const HttpRequestRecord request = server.requests("/xmltv.php").value(0);
    EXPECT_EQ(request.query, QByteArray("username=user&password=secret%2B1"));

    // Opened once the tool has ended, to read what it left in the file.
    openCatalogueDatabase(db);
    QStringList titles;
    for (const DbRow &row : catalogueStore().uiConnection()->query(
             QStringLiteral("SELECT channel, title FROM programs WHERE playlist = '7' ORDER BY start")))
        titles.append(row.text(QStringLiteral("channel")) + ":" + row.text(QStringLiteral("title")));
    // Closed again before the next run of the tool uses the same file.
    catalogueStore().reset();
    EXPECT_EQ(titles, QStringList({QStringLiteral("a:Now"), QStringLiteral("a:Next")}));

    // The same login with a server that answers 404: the exit code changes to 1, and the message
    // names the command and the HTTP status.
    server.route("GET", "/xmltv.php", HttpAnswer::status(404));
    QProcess failing;
    failing.start(QStringLiteral(TELVORA_TOOL_PATH), QStringList{"import-guide", "--db", db, "--playlist", "7"} + login);
    ASSERT_TRUE(pumpUntil([&] { return failing.state() == QProcess::NotRunning; }, 30'000));
    EXPECT_EQ(failing.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(failing.readAllStandardError()).trimmed(), QStringLiteral("import-guide: HTTP 404"));
}

// The password may stay off the command line (which every user sees): a file or the
// environment give it too; without any the tool refuses to start the job.
TEST_F(TempDirTest, ImportGuideToolTakesThePasswordFromAFileOrTheEnvironment)
{
    HttpTestServer server;
    server.route("GET", "/xmltv.php", HttpAnswer::bytes("<tv>" + guideProgramme("a", -30, 30, "Now") + "</tv>"));
    const QString db = path(QStringLiteral("db"));
    const QString file = path(QStringLiteral("password.txt"));
    QFile secret(file);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The line break at the end must not become part of the password: the query expected for this
    // case ends in %2B1.
    secret.write("from file+1\n");
    // Closing writes the text out before the tool opens the file.
    secret.close();
    struct Case {
        const char *name;
        QStringList arguments;
        QString environment; // TELVORA_PASSWORD, when not empty
        int exitCode;
        QByteArray query;
    };
    // The option and the environment are given together once, to fix which wins. The space in the
    // file's password must be sent as %20. The last two cases have no usable password and expect
    // code 2.
    const Case cases[] = {
        {"option", {"--password", "secret+1"}, {}, 0, "username=user&password=secret%2B1"},
        {"file", {"--password-file", file}, {}, 0, "username=user&password=from%20file%2B1"},
        {"environment", {}, QStringLiteral("env+1"), 0, "username=user&password=env%2B1"},
        {"the option before the environment", {"--password", "opt"}, QStringLiteral("env"), 0,
         "username=user&password=opt"},
        {"none", {}, {}, 2, {}},
        {"a file that is not there", {"--password-file", path(QStringLiteral("missing"))}, {}, 2, {}},
    };
    for (const Case &c : cases) {
        // The server is shared by all the cases, so each one compares with the count before its
        // own run.
        const qsizetype before = server.requests("/xmltv.php").size();
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Taken out of the inherited environment first; a value set on the machine running the
        // tests would otherwise give the "none" case a password.
        environment.remove(QStringLiteral("TELVORA_PASSWORD"));
        if (!c.environment.isEmpty())
            environment.insert(QStringLiteral("TELVORA_PASSWORD"), c.environment);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(TELVORA_TOOL_PATH), QStringList{"import-guide", "--db", db, "--playlist", "7",
                                                                  "--server", server.url("/").toString(), "--user",
                                                                  "user"} + c.arguments);
        ASSERT_TRUE(pumpUntil([&] { return tool.state() == QProcess::NotRunning; }, 30'000)) << c.name;
        EXPECT_EQ(tool.exitCode(), c.exitCode) << c.name << ": " << tool.readAllStandardError().toStdString();
        const QList<HttpRequestRecord> requests = server.requests("/xmltv.php");
        if (c.exitCode == 0) {
            // Stops the test when no request came, since last() must not be called on an empty
            // list.
            ASSERT_EQ(requests.size(), before + 1) << c.name;
            EXPECT_EQ(requests.last().query, c.query) << c.name;
        } else {
            // A refusal has to come before the server is asked, so the count stays the same.
            EXPECT_EQ(requests.size(), before) << c.name;
        }
    }
}

// --at and --window move and widen the hours kept, so a guide of another day reads whole.
TEST_F(TempDirTest, ImportGuideToolReadsTheHoursAskedFor)
{
    HttpTestServer server;
    // Fixed dates in place of offsets from now, since --at decides which hours count here.
    const auto item = [](const char *start, const char *stop, const char *title) {
        return QByteArray("<programme start=\"") + start + " +0000\" stop=\"" + stop + " +0000\" channel=\"a\"><title>" +
               title + "</title></programme>";
    };
    server.route("GET", "/xmltv.php",
                 HttpAnswer::bytes("<tv>" + item("20250216080000", "20250216120000", "Morning") +
                                   item("20250217230000", "20250217235900", "Next day") +
                                   item("20250301100000", "20250301110000", "Weeks later") + "</tv>"));
    const QString db = path(QStringLiteral("db"));
    const QStringList login = {"--server", server.url("/").toString(), "--user", "user", "--password", "p"};
    // 2025-02-16T07:00:00Z.
    const QString at = QString::number(QDateTime(QDate(2025, 2, 16), QTime(7, 0), Qt::UTC).toMSecsSinceEpoch());
    struct Case {
        QStringList options;
        int exitCode;
        qint64 count;
    };
    // From 07:00 on 16 February, "Morning" starts an hour later and is kept by default. "Next day"
    // starts 40 hours later, which is 2400 minutes and so needs the window of 2880. "Weeks later"
    // is outside both. A window of 0 and a time that is not a number are refused; their -1 is not
    // compared.
    const Case cases[] = {
        {{"--at", at}, 0, 1},
        {{"--at", at, "--window", "2880"}, 0, 2},
        {{"--window", "0"}, 2, -1},
        {{"--at", "soon"}, 2, -1},
    };
    for (const Case &c : cases) {
        QProcess tool;
        tool.start(QStringLiteral(TELVORA_TOOL_PATH),
                   QStringList{"import-guide", "--db", db, "--playlist", "7"} + login + c.options);
        ASSERT_TRUE(pumpUntil([&] { return tool.state() == QProcess::NotRunning; }, 30'000));
        EXPECT_EQ(tool.exitCode(), c.exitCode) << c.options.join(' ').toStdString();
        if (c.exitCode == 0) {
            // Each run writes the same playlist to the same database, yet the count is that of the
            // run alone: the second case gives 2, not 3.
            EXPECT_EQ(QJsonDocument::fromJson(tool.readAllStandardOutput()).object().value("count").toInteger(), c.count)
                << c.options.join(' ').toStdString();
        }
    }
}
