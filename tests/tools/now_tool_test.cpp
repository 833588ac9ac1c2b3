/*
 * Stores a small guide in a catalogue database, then runs telvora-tool's now command on it as a
 * process of its own and checks the exit code and the JSON. The store of this process is let go
 * before the tool opens the folder. Times go in as microseconds and are asked for and printed in
 * milliseconds.
 */
#include "catalogue/catalogue_store.h"
#include "catalogue/guide_store.h"
#include "support/temp_dir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

class NowTool : public telvora::test::TempDirTest {
protected:
    // Exit code; the output parsed as one JSON object.
    int run(const QStringList &args, QJsonObject *out = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral(TELVORA_TOOL_PATH), QStringList{QStringLiteral("now")} + args);
        EXPECT_TRUE(process.waitForFinished(30'000));
        if (out)
            *out = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        return process.exitCode();
    }
};

} // namespace

TEST_F(NowTool, PrintsTheStoredProgrammeOnAtTheTime)
{
    const QString folder = path(QStringLiteral("catalogue"));
    openCatalogueDatabase(folder);
    constexpr qint64 kSecond = 1'000'000; // microseconds
    const ProgrammesByChannel guide = {
        {QStringLiteral("news.uk"),
         {std::make_shared<const Programme>(QStringLiteral("Morning"), 1'000 * kSecond, 2'000 * kSecond),
          std::make_shared<const Programme>(QStringLiteral("Noon"), 2'000 * kSecond, 3'000 * kSecond)}}};
    importGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("p1")), guide);
    catalogueStore().reset();

    const QStringList base = {"--db", folder, "--playlist", "p1", "--channel", "news.uk"};
    QJsonObject out;
    // 2'000'000 ms is both the end of Morning and the start of Noon: the start counts, the stop
    // does not.
    ASSERT_EQ(run(base + QStringList{"--at", "2000000"}, &out), 0);
    EXPECT_EQ(out.value("programme").toObject(),
              QJsonObject({{"title", "Noon"}, {"start", 2'000'000}, {"stop", 3'000'000}}));
    EXPECT_EQ(out.value("gen").toInteger(), 1);
    // At Noon's own stop nothing is on: a null programme, still with exit code 0.
    ASSERT_EQ(run(base + QStringList{"--at", "3000000"}, &out), 0);
    EXPECT_TRUE(out.value("programme").isNull());

    // A playlist without a guide gives 1; an unreadable time or a missing --playlist gives 2.
    EXPECT_EQ(run({"--db", folder, "--playlist", "p2", "--channel", "news.uk"}), 1);
    EXPECT_EQ(run(base + QStringList{"--at", "soon"}), 2);
    EXPECT_EQ(run({"--db", folder, "--channel", "news.uk"}), 2);
}
