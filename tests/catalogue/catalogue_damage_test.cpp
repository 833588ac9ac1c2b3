// A catalogue file whose pages were overwritten after it was made: the open does not see it, a
// list, a search or an import does. The file is then made again, the user is told once, and
// every import after it is stored whole. A file another process has open is left as it is.

#include "base/workers.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/reader.h"
#include "catalogue/schema.h"
#include "catalogue/search.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/table_spec.h"
#include "catalogue/writer.h"
#include "support/async.h"
#include "support/damaged_catalogue.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <csignal>

using namespace telvora;
using telvora::test::HttpAnswer;
using telvora::test::HttpTestServer;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

qint64 importInWorker(const QString &tag, int n)
{
    const CatalogueTarget target = CatalogueTarget::forChannels(QStringLiteral("100"));
    QFuture<qint64> written = runInWorker([target, records = telvora::test::taggedChannels(n, tag)] {
        return writeCatalogueItems(target, records);
    });
    written.waitForFinished();
    return written.result();
}

// Holds a read until the file has been made again.
QCoro::Task<> untilRebuilt(const QSignalSpy *rebuilt)
{
    if (rebuilt->count() == 0)
        co_await qCoro(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
}

// What the user meets first.
enum class Contact { list, search, import };

class CatalogueDamage : public telvora::test::TempDirTest {
protected:
    void TearDown() override
    {
        setCatalogueReadRetrySeamForTests({});
        stopCatalogueReader();
        catalogueStore().reset();
        TempDirTest::TearDown();
    }
    QString folder() const { return path(QStringLiteral("catalogue")); }
    QString dbPath() const { return path(QStringLiteral("catalogue/catalogue.db")); }

    // A healthy file with playlist 100's channels, closed, whose pages of the tables the
    // condition picks in sqlite_master are then overwritten.
    void makeDamagedFile(const QString &tables)
    {
        ASSERT_TRUE(pumpUntil([&] { return DbConnection::openCount(dbPath()) == 0; }));
        ASSERT_TRUE(telvora::test::storeDamagedChannelCatalogue(folder(), tables, 3000));
        // The open reads the header and the schema only: it takes the file as it is.
        openCatalogueDatabase(folder());
        ASSERT_NE(catalogueStore().uiConnection(), nullptr);
        ASSERT_FALSE(CatalogueDamageWatch::instance().takeUntoldRebuild());
    }

    DbListPtr<Channel> channelList()
    {
        const std::optional<CatalogueStamp> stamp = readCatalogueStamp(CatalogueKindDb::channels, QStringLiteral("100"));
        if (!stamp)
            return nullptr;
        return openDbList(channelTableSpec(), CatalogueFilter{QStringLiteral("100"), stamp->gen, std::nullopt, std::nullopt});
    }
    QStringList found(const QString &query)
    {
        QStringList names;
        const QStringList categories{QStringLiteral("Cat 0"), QStringLiteral("Cat 1"), QStringLiteral("Cat 2"),
                                     QStringLiteral("Cat 3")};
        for (const ChannelPtr &c : runTask(searchDbCatalogue(channelList(), query.toLower(), categories, nullptr)).items)
            names << c->name();
        return names;
    }
    // Playlist 100's channels as stored now: the count and the first and last names.
    QStringList stored()
    {
        const CatalogueListPtr<Channel> list = openCatalogueList(channelTableSpec(), QStringLiteral("100"));
        if (list->isEmpty())
            return {QStringLiteral("0")};
        return {QString::number(list->length()), list->at(0)->name(), list->at(list->length() - 1)->name()};
    }
};

} // namespace

TEST_F(CatalogueDamage, TheFileIsMadeAgainOnceAndEveryImportAfterItIsStoredWhole)
{
    struct Case {
        const char *name;
        QString tables;
        Contact first;
    };
    const Case cases[] = {
        {"the catalogue rows, met by a list", QStringLiteral("tbl_name = 'catalogues'"), Contact::list},
        {"the channel rows and their indexes, met by an import", QStringLiteral("tbl_name = 'channels'"), Contact::import},
        {"the name search's tables, met by a search",
         QStringLiteral("tbl_name LIKE 'channels_fts%' OR tbl_name = 'search_blocks'"), Contact::search},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeDamagedFile(c.tables);
        QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
        switch (c.first) {
        case Contact::list:
            EXPECT_THROW(stored(), DatabaseError);
            break;
        case Contact::search:
            ASSERT_EQ(stored(), (QStringList{"3000", "kept Channel 0", "kept Channel 2999"}));
            EXPECT_ANY_THROW(found(QStringLiteral("Channel 12")));
            break;
        case Contact::import:
            EXPECT_ANY_THROW(importInWorker(QStringLiteral("met"), 2500));
            break;
        }
        ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() > 0; }));
        // The user is told once.
        EXPECT_TRUE(CatalogueDamageWatch::instance().takeUntoldRebuild());
        EXPECT_FALSE(CatalogueDamageWatch::instance().takeUntoldRebuild());
        EXPECT_EQ(stored(), QStringList{"0"});
        for (const QString &tag : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
            EXPECT_EQ(importInWorker(tag, 2500), 2500) << tag.toStdString();
            EXPECT_EQ(stored(), (QStringList{"2500", tag + " Channel 0", tag + " Channel 2499"}));
            EXPECT_EQ(found(tag + QStringLiteral(" Channel 2499")), QStringList{tag + QStringLiteral(" Channel 2499")});
        }
        EXPECT_EQ(catalogueStore().uiConnection()->query(QStringLiteral("PRAGMA integrity_check")).at(0).text(
                      QStringLiteral("integrity_check")),
                  QStringLiteral("ok"));
        EXPECT_EQ(rebuilt.count(), 1);
        stopCatalogueReader();
        catalogueStore().reset();
    }
}

// The reader meets the damage and its read is to be tried again on the UI connection, but the
// file is made again first: the search fails as damaged rather than answer from the new, empty
// file that nothing matches. The next search reads what the new file holds.
TEST_F(CatalogueDamage, ASearchWhoseFileIsMadeAgainBeforeItsRetryFailsAsDamaged)
{
    makeDamagedFile(QStringLiteral("tbl_name LIKE 'channels_fts%' OR tbl_name = 'search_blocks'"));
    QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
    setCatalogueReadRetrySeamForTests([&rebuilt] { return untilRebuilt(&rebuilt); });
    try {
        const QStringList names = found(QStringLiteral("Channel 12"));
        ADD_FAILURE() << "the search answered [" << names.join(QStringLiteral(", ")).toStdString() << "]";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(isDamagedCatalogueError(e)) << e.message().toStdString();
    }
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(stored(), QStringList{"0"});
    EXPECT_EQ(importInWorker(QStringLiteral("after"), 2500), 2500);
    EXPECT_EQ(found(QStringLiteral("after Channel 2499")), QStringList{"after Channel 2499"});
    EXPECT_EQ(rebuilt.count(), 1);
}

// telvora-tool imports into the same file and waits in its download, its connection open: the
// damage is left as it is while it runs, and mended at the first meeting once it has gone.
TEST_F(CatalogueDamage, AFileAnotherProcessHasOpenIsLeftAsItIs)
{
    makeDamagedFile(QStringLiteral("tbl_name LIKE 'channels_fts%' OR tbl_name = 'search_blocks'"));
    catalogueStore().reset();
    HttpTestServer server;
    QByteArray playlist = "#EXTM3U\n";
    for (int i = 0; i < 3000; ++i)
        playlist += QStringLiteral("#EXTINF:-1,tool %1\nhttp://h/tool/%1.ts\n").arg(i).toUtf8();
    server.route("GET", "/list.m3u", HttpAnswer::bytes(playlist, "audio/x-mpegurl").stallAfter(1000));
    QProcess tool;
    tool.start(QStringLiteral(TELVORA_TOOL_PATH),
               {QStringLiteral("import-m3u"), QStringLiteral("--db"), folder(), QStringLiteral("--playlist"),
                QStringLiteral("200"), server.url("/list.m3u").toString()});
    ASSERT_TRUE(tool.waitForStarted());
    // Asked while this process has no connection to the file.
    ASSERT_TRUE(pumpUntil([&] { return otherProcessHoldsCatalogue(dbPath()); }, 20'000));

    openCatalogueDatabase(folder());
    QSignalSpy rebuilt(&CatalogueDamageWatch::instance(), &CatalogueDamageWatch::rebuilt);
    EXPECT_ANY_THROW(found(QStringLiteral("Channel 12")));
    pumpUntil([] { return !CatalogueDamageWatch::instance().rebuildPending(); });
    EXPECT_FALSE(CatalogueDamageWatch::instance().rebuildPending());
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(stored(), (QStringList{"3000", "kept Channel 0", "kept Channel 2999"}));

    ::kill(pid_t(tool.processId()), SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return tool.state() == QProcess::NotRunning; }));
    // Nothing has met the damage since: the file is only made again by the search below.
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_ANY_THROW(found(QStringLiteral("Channel 12")));
    ASSERT_TRUE(pumpUntil([&] { return rebuilt.count() > 0; }));
    EXPECT_EQ(stored(), QStringList{"0"});
    EXPECT_EQ(importInWorker(QStringLiteral("after"), 2500), 2500);
    EXPECT_EQ(stored(), (QStringList{"2500", "after Channel 0", "after Channel 2499"}));
}
