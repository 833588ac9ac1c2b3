/*
 * Runs the command-line tool as a child process on a catalogue written by the test, and compares
 * its standard output and exit code. The fixture writes the rows, the store is reset, and the tool
 * then opens the same folder itself. The list command answers with one JSON object per line,
 * counts with a single object.
 */
#include "list_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

class CatalogueListTool : public telvora::test::CatalogueListTest {
protected:
    int run(const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral(TELVORA_TOOL_PATH), args);
        // The exit code and the output are complete only once the process has ended, so both are
        // read after this wait.
        EXPECT_TRUE(process.waitForFinished(30'000));
        if (out)
            *out = process.readAllStandardOutput();
        return process.exitCode();
    }
};

TEST_F(CatalogueListTool, PrintsRowsInListOrderAndCategoryCounts)
{
    // Rows 0, 3, 6 and so on have no category, which makes 84 of 250; News (1, 4, ...) and Sport
    // (2, 5, ...) get 83 each.
    std::vector<ChannelPtr> rows;
    for (int i = 0; i < 250; ++i)
        rows.push_back(telvora::test::channel(QString("C%1").arg(i), QString("u%1").arg(i),
                                              i % 3 ? std::optional<QString>(i % 3 == 1 ? "News" : "Sport") : std::nullopt));
    write(CatalogueKindDb::channels, rows);
    const QString folder = path("catalogue");
    catalogueStore().reset();

    QByteArray out;
    ASSERT_EQ(run({"list", "--db", folder, "--kind", "channels", "--playlist", "p1", "--from", "99", "--count", "3"}, &out), 0);
    QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object(),
              QJsonObject({{"key", "u99"}, {"name", "C99"}, {"category", QJsonValue::Null}}));
    EXPECT_EQ(QJsonDocument::fromJson(lines[2]).object().value("key").toString(), "u101");

    ASSERT_EQ(run({"list", "--db", folder, "--kind", "channels", "--playlist", "p1", "--category", "Sport"}, &out), 0);
    lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 83);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("key").toString(), "u5");

    ASSERT_EQ(run({"counts", "--db", folder, "--kind", "channels", "--playlist", "p1"}, &out), 0);
    const QJsonObject counts = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(counts.value("total").toInteger(), 250);
    EXPECT_EQ(counts.value("none").toInteger(), 84);
    EXPECT_EQ(counts.value("categories").toObject(), QJsonObject({{"News", 83}, {"Sport", 83}}));

    // A kind with nothing stored is an empty list and exit code 0; an unknown kind or an absent
    // playlist ends with 2.
    ASSERT_EQ(run({"list", "--db", folder, "--kind", "movies", "--playlist", "p1"}, &out), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(run({"list", "--db", folder, "--kind", "films", "--playlist", "p1"}), 2);
    EXPECT_EQ(run({"counts", "--db", folder, "--kind", "series"}), 2);
}

} // namespace
