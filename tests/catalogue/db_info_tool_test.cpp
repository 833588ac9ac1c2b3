/*
 * Runs the tool's db-info command as a child process and checks the schema it reports as JSON.
 * Given a folder, the command creates catalogue.db there and prints its version, tables and
 * indexes; without one it ends with code 2.
 */
#include "support/temp_dir.h"
#include "catalogue/schema.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class DbInfoTool : public telvora::test::TempDirTest {
protected:
    int run(const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral(TELVORA_TOOL_PATH), QStringList{"db-info"} + args);
        EXPECT_TRUE(process.waitForFinished(30'000));
        if (out)
            *out = process.readAllStandardOutput();
        return process.exitCode();
    }
};

// An absent key or a value that is not an array gives an empty list, so the comparisons below fail
// instead of the helper.
QStringList texts(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &v : array.toArray())
        list.append(v.toString());
    return list;
}

TEST_F(DbInfoTool, CreatesTheDatabaseAndPrintsItsSchema)
{
    QByteArray out;
    ASSERT_EQ(run({"--db", path("cat")}, &out), 0);
    EXPECT_TRUE(QFileInfo::exists(path("cat/catalogue.db")));
    const QJsonObject info = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(info.value("user_version").toInt(), telvora::kCatalogueSchemaVersion);
    // Both table lists are compared whole and in order, so a new table has to be added here at its
    // alphabetical place. The indexes are checked only by their number and two names.
    EXPECT_EQ(texts(info.value("tables")), QStringList({"catalogue_writers", "catalogues", "category_counts", "channels", "fts_ranges",
                                                        "movies", "programs", "search_blocks", "series"}));
    EXPECT_EQ(texts(info.value("virtual_tables")), QStringList({"channels_fts", "movies_fts", "series_fts"}));
    EXPECT_EQ(texts(info.value("indexes")).size(), 15);
    EXPECT_TRUE(texts(info.value("indexes")).contains("series_by_date_category"));
    EXPECT_FALSE(texts(info.value("indexes")).contains("channels_by_name"));
}

TEST_F(DbInfoTool, WithoutAFolderPrintsUsage)
{
    EXPECT_EQ(run({}), 2);
}

} // namespace
