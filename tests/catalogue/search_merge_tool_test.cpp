/*
 * Runs the tool built at TELVORA_TOOL_PATH as a separate process and checks the JSON and the exit
 * code it gives back. The fixture first fills a catalogue database in a temporary directory, and
 * the tests then pass that same path to the tool with --db. Test and tool share nothing but those
 * files, the arguments and the output, so the data must be written before the first run.
 */
#include "catalogue/catalogue_store.h"
#include "catalogue/writer.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

class SearchMergeTool : public telvora::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        openCatalogueDatabase(path(QStringLiteral("cat")));
        std::vector<CatalogueRecord> a, b;
        // Three padded digits make name order equal number order, and keep "sport 1" from matching
        // "Sport 001" or "Sport 010".
        for (int i = 0; i < 150; ++i)
            a.push_back(std::make_shared<const Channel>(QStringLiteral("Sport %1").arg(i, 3, 10, QLatin1Char('0')),
                                                        QStringLiteral("http://a/%1").arg(i), std::nullopt,
                                                        QStringLiteral("Sport")));
        a.push_back(std::make_shared<const Channel>(QStringLiteral("News 1"), QStringLiteral("http://a/n"), std::nullopt,
                                                    QStringLiteral("News")));
        b.push_back(std::make_shared<const Film>(QStringLiteral("42"), QStringLiteral("Film"), QStringLiteral("mp4")));
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), a);
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("200")), b);
        // Comes after the last write and before a test starts the tool, which opens the same
        // database from its own process.
        catalogueStore().reset();
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a timeout
    // or output that isn't a JSON object, the caller gets an empty object, whose lookups give
    // empty strings, 0 and false.
    QJsonObject run(const QStringList &args, int expectedCode = 0)
    {
        QProcess process;
        process.start(QStringLiteral(TELVORA_TOOL_PATH), args);
        EXPECT_TRUE(process.waitForFinished(30'000));
        EXPECT_EQ(process.exitCode(), expectedCode) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }
};

} // namespace

TEST_F(SearchMergeTool, SearchPrintsRankedNamesAndMore)
{
    const QJsonObject sport = run({"search", "--db", path("cat"), "--kind", "channels", "--playlist", "100", "  SPORT 1"});
    const QJsonArray items = sport.value("items").toArray();
    ASSERT_EQ(items.size(), 50); // "sport 100" to "sport 149"
    EXPECT_EQ(items.first().toString(), QStringLiteral("Sport 100"));
    EXPECT_EQ(items.last().toString(), QStringLiteral("Sport 149"));
    EXPECT_FALSE(sport.value("hasMore").toBool());
    // All 151 names contain an "s", "News 1" included, so the page stops at 100 and hasMore is
    // set.
    const QJsonObject all = run({"search", "--db", path("cat"), "--kind", "channels", "--playlist", "100", "s"});
    EXPECT_EQ(all.value("items").toArray().size(), 100);
    EXPECT_TRUE(all.value("hasMore").toBool());
    // The visible categories go in name order: News before Sport.
    EXPECT_EQ(all.value("items").toArray().first().toString(), QStringLiteral("News 1"));
    const QJsonObject none = run({"search", "--db", path("cat"), "--kind", "series", "--playlist", "100", "x"});
    EXPECT_TRUE(none.value("items").toArray().isEmpty());
    // "live" is refused as a kind with exit code 2, whereas "series", which merely has no rows
    // here, exits with 0.
    run({"search", "--db", path("cat"), "--kind", "live", "--playlist", "100", "x"}, 2);
}

TEST_F(SearchMergeTool, MergePrintsSignaturesAndCounts)
{
    const QJsonObject merged = run({"merge", "--db", path("cat"), "--playlists", "100,200"});
    // Playlist 200 holds only a film, so it's absent from the channels' signature though both were
    // asked for.
    EXPECT_EQ(merged.value("channels").toObject().value("signature").toString(), QStringLiteral("100:1"));
    EXPECT_EQ(merged.value("channels").toObject().value("count").toInt(), 151);
    EXPECT_EQ(merged.value("movies").toObject().value("signature").toString(), QStringLiteral("200:1"));
    EXPECT_EQ(merged.value("movies").toObject().value("count").toInt(), 1);
    EXPECT_EQ(merged.value("series").toObject().value("signature").toString(), QString());
    EXPECT_EQ(merged.value("series").toObject().value("count").toInt(), 0);
    // Unchanged sources: the same generation.
    const QJsonObject again = run({"merge", "--db", path("cat"), "--playlists", "100,200"});
    EXPECT_EQ(again.value("channels").toObject().value("gen").toInt(), 1);
    // Leaving out --playlists gives exit code 2 too.
    run({"merge", "--db", path("cat")}, 2);
}
