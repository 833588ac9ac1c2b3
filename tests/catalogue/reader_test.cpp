#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/ranking.h"
#include "catalogue/reader.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

// Never ends by itself: only an interrupt stops it.
const QString kEndless = QStringLiteral(
    "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) AS n FROM r");

// Runs for a while (millions of steps) and then answers.
QString countTo(qint64 n)
{
    return QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < %1) "
                          "SELECT count(*) AS n FROM r")
        .arg(n);
}

DbValue firstValue(const CatalogueRows &rows)
{
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? DbValue{} : rows.front().at(0);
}

template <typename T>
QString failureOf(QFuture<T> future)
{
    // Replies reach the client through this thread's event loop.
    if (!pumpUntil([&] { return future.isFinished(); }))
        return QStringLiteral("<not finished>");
    try {
        (void)future.result();
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

bool readerGone()
{
    return currentCatalogueReader() == nullptr && runningCatalogueReaderThreads() == 0;
}

class Reader : public telvora::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        openCatalogueDatabase(path(QStringLiteral("catalogue")));
        ASSERT_NE(catalogueStore().uiConnection(), nullptr);
    }
    void TearDown() override
    {
        stopCatalogueReader();
        catalogueStore().reset();
        setCatalogueReaderIdleMs(kCatalogueReaderIdleMs);
        // Threads of stopped readers end by themselves; none may outlive the test.
        EXPECT_TRUE(pumpUntil(readerGone));
        TempDirTest::TearDown();
    }
    QString dbPath() const { return catalogueStore().databasePath(); }
};

} // namespace

TEST_F(Reader, RankingFunctionsAnswerFromTheirContext)
{
    auto ranking = std::make_shared<RankingContext>();
    ranking->categoryRank = {{QStringLiteral("News"), 0}, {QStringLiteral("Sport"), 1}};
    ranking->categoryCount = 2;
    ranking->usage = {{QStringLiteral("http://a"), 2.5}, {QStringLiteral("Ünï"), 0.125}};
    struct Case {
        const char *function;
        DbValue argument;
        DbValue expected;
    };
    const Case cases[] = {
        {"telvora_rank", QStringLiteral("News"), qint64(0)},
        {"telvora_rank", QStringLiteral("Sport"), qint64(1)},
        {"telvora_rank", dbNull(), qint64(2)},
        {"telvora_rank", QString(), qint64(2)},
        {"telvora_rank", QStringLiteral("Music"), qint64(3)},
        {"telvora_rank", QStringLiteral("news"), qint64(3)},
        {"telvora_usage", QStringLiteral("http://a"), 2.5},
        {"telvora_usage", QStringLiteral("Ünï"), 0.125},
        {"telvora_usage", QStringLiteral("http://b"), 0.0},
    };
    for (const Case &c : cases) {
        const QString sql = QStringLiteral("SELECT %1(?) AS v").arg(QLatin1String(c.function));
        // Through the worker, which registers the context sent with the request.
        EXPECT_EQ(firstValue(runTask(runCatalogueRead(sql, {c.argument}, ranking))), c.expected)
            << c.function << " " << sql.toStdString();
    }
    ASSERT_NE(currentCatalogueReader(), nullptr);
    EXPECT_EQ(currentCatalogueReader()->nextId(), qint64(std::size(cases)));

    // Arguments of another type fail the statement, on the worker and on the fallback.
    for (const auto &[sql, argument] : {std::pair{"SELECT telvora_rank(?) AS v", DbValue(qint64(5))},
                                        std::pair{"SELECT telvora_usage(?) AS v", dbNull()},
                                        std::pair{"SELECT telvora_usage(?) AS v", DbValue(1.5)}}) {
        EXPECT_THROW(runTask(runCatalogueRead(QString::fromLatin1(sql), {argument}, ranking)), DatabaseError) << sql;
    }

    // A new registration replaces the old one on the same connection.
    auto other = std::make_shared<RankingContext>();
    other->categoryCount = 7;
    registerRankingFunctions(*catalogueStore().uiConnection(), ranking);
    registerRankingFunctions(*catalogueStore().uiConnection(), other);
    EXPECT_EQ(catalogueStore().uiConnection()->queryInteger(QStringLiteral("SELECT telvora_rank('News')")), 8);
    EXPECT_EQ(firstValue(catalogueStore().uiConnection()->query(QStringLiteral("SELECT telvora_usage('http://a')"))),
              DbValue(0.0));
}

// The worker keeps the functions of the last context it registered; a request carrying another
// one, also one seen before, gets its own.
TEST_F(Reader, EachRequestSeesTheContextItCarries)
{
    auto one = std::make_shared<RankingContext>();
    one->categoryCount = 1;
    auto five = std::make_shared<RankingContext>();
    five->categoryCount = 5;
    CatalogueReader reader(dbPath());
    const QString sql = QStringLiteral("SELECT telvora_rank('unranked') AS v");
    std::vector<QFuture<CatalogueRows>> answers;
    for (const RankingContextPtr &context : {RankingContextPtr(one), RankingContextPtr(one), RankingContextPtr(five),
                                             RankingContextPtr(one)})
        answers.push_back(reader.query(sql, {}, context));
    ASSERT_TRUE(pumpUntil([&] { return std::all_of(answers.begin(), answers.end(), [](auto &a) { return a.isFinished(); }); }));
    std::vector<DbValue> values;
    for (QFuture<CatalogueRows> &answer : answers)
        values.push_back(firstValue(answer.result()));
    EXPECT_EQ(values, (std::vector<DbValue>{qint64(2), qint64(2), qint64(6), qint64(2)}));
}

TEST_F(Reader, ParallelReadsGetTheirOwnRows)
{
    CatalogueReader reader(dbPath());
    QFuture<CatalogueRows> first = reader.query(QStringLiteral("SELECT ? AS v, 'first' AS w"), {qint64(10)});
    QFuture<CatalogueRows> second = reader.query(QStringLiteral("SELECT ? AS v UNION ALL SELECT ? ORDER BY 1"),
                                                 {qint64(20), qint64(21)});
    EXPECT_EQ(reader.nextId(), 2);
    EXPECT_EQ(reader.pendingCount(), 2);
    ASSERT_TRUE(pumpUntil([&] { return first.isFinished() && second.isFinished(); }));
    const CatalogueRows a = first.result();
    const CatalogueRows b = second.result();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].columns(), (QStringList{QStringLiteral("v"), QStringLiteral("w")}));
    EXPECT_EQ(a[0].integer(QStringLiteral("v")), 10);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].integer(QStringLiteral("v")), 20);
    EXPECT_EQ(b[1].integer(QStringLiteral("v")), 21);
    EXPECT_TRUE(reader.isReady());
    EXPECT_EQ(reader.pendingCount(), 0);
}

TEST_F(Reader, WorkerFailureFallsBackAndReportsTheSecondError)
{
    // The worker answers with a state error; the rerun on the UI connection fails too, and the
    // caller sees that second error.
    try {
        runTask(runCatalogueRead(QStringLiteral("SELEC 1"), {}));
        FAIL() << "no failure";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("syntax error"))) << e.message().toStdString();
    }
    // The reader itself stays usable.
    CatalogueReader *reader = currentCatalogueReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->isStopped());
    EXPECT_EQ(runTask(runCatalogueRead(QStringLiteral("SELECT 5 AS v"), {})).at(0).integer(QStringLiteral("v")), 5);
    EXPECT_EQ(currentCatalogueReader(), reader);

    // The worker's own failure carries the statement's text.
    QFuture<CatalogueRows> direct = reader->query(QStringLiteral("SELECT * FROM no_such_table"), {});
    EXPECT_EQ(failureOf(direct), QStringLiteral("no such table: no_such_table"));
}

TEST_F(Reader, NoFallbackWhenTheDatabaseWasClosedMeanwhile)
{
    QCoro::Task<CatalogueRows> read = runCatalogueRead(kEndless, {});
    ASSERT_NE(currentCatalogueReader(), nullptr);
    // Closing the store stops the reader; the pending read cannot move to a UI connection.
    catalogueStore().reset();
    try {
        runTask(std::move(read));
        FAIL() << "no failure";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("stopped"));
    }
    EXPECT_EQ(currentCatalogueReader(), nullptr);
}

TEST_F(Reader, IdleReaderStopsAndTheNextReadStartsANewOne)
{
    setCatalogueReaderIdleMs(20);
    EXPECT_EQ(runTask(runCatalogueRead(QStringLiteral("SELECT 1 AS v"), {})).size(), 1u);
    CatalogueReader *first = currentCatalogueReader();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nextId(), 1);
    ASSERT_TRUE(pumpUntil(readerGone));

    EXPECT_EQ(runTask(runCatalogueRead(QStringLiteral("SELECT 2 AS v"), {})).size(), 1u);
    ASSERT_NE(currentCatalogueReader(), nullptr);
    EXPECT_FALSE(currentCatalogueReader()->isStopped());
    EXPECT_EQ(currentCatalogueReader()->nextId(), 1); // ids start again at 0
}

TEST_F(Reader, IdleTimeOutWaitsForPendingReads)
{
    setCatalogueReaderIdleMs(1);
    // The second read is still running when the first one ends; the time-out must not stop
    // the reader under it.
    QCoro::Task<CatalogueRows> quick = runCatalogueRead(QStringLiteral("SELECT 1 AS n"), {});
    QCoro::Task<CatalogueRows> slow = runCatalogueRead(countTo(3'000'000), {});
    CatalogueReader *reader = currentCatalogueReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(runTask(std::move(quick)).at(0).integer(QStringLiteral("n")), 1);
    EXPECT_EQ(runTask(std::move(slow)).at(0).integer(QStringLiteral("n")), 3'000'000);
    // Answered by the same worker: a stop would have rerun it on the UI connection and dropped
    // the reader.
    EXPECT_EQ(currentCatalogueReader(), reader);
    EXPECT_EQ(reader->nextId(), 2);
    ASSERT_TRUE(pumpUntil(readerGone));
}

TEST_F(Reader, UnopenableDatabaseFailsWithThePrefix)
{
    CatalogueReader reader(path(QStringLiteral("no/such/folder/catalogue.db")));
    QFuture<CatalogueRows> answer = reader.query(QStringLiteral("SELECT 1"), {});
    ASSERT_TRUE(pumpUntil([&] { return answer.isFinished(); }));
    const QString failure = failureOf(answer);
    EXPECT_TRUE(failure.startsWith(QLatin1String("catalogue reader: "))) << failure.toStdString();
    EXPECT_GT(failure.size(), QStringLiteral("catalogue reader: ").size());
    EXPECT_TRUE(reader.isStopped());
    EXPECT_FALSE(reader.isReady());
    EXPECT_EQ(failureOf(reader.query(QStringLiteral("SELECT 1"), {})), QStringLiteral("stopped"));
}

TEST_F(Reader, StopReturnsAtOnceAndFailsPendingRequests)
{
    auto reader = std::make_unique<CatalogueReader>(dbPath());
    QFuture<CatalogueRows> running = reader->query(kEndless, {});
    QFuture<CatalogueRows> waiting = reader->query(QStringLiteral("SELECT 1"), {});
    // Let the worker get into the endless statement.
    ASSERT_TRUE(pumpUntil([&] { return reader->isReady(); }));
    reader->stop();
    // Both failed before stop() returned, without waiting for the worker.
    ASSERT_TRUE(running.isFinished());
    ASSERT_TRUE(waiting.isFinished());
    EXPECT_EQ(failureOf(running), QStringLiteral("stopped"));
    EXPECT_EQ(failureOf(waiting), QStringLiteral("stopped"));
    EXPECT_EQ(reader->pendingCount(), 0);
    EXPECT_EQ(failureOf(reader->query(QStringLiteral("SELECT 1"), {})), QStringLiteral("stopped"));
    // The interrupted worker ends; its late reply is dropped.
    ASSERT_TRUE(pumpUntil([] { return runningCatalogueReaderThreads() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(failureOf(running), QStringLiteral("stopped"));
    reader.reset();
}

TEST_F(Reader, ShrinkStopsTheReader)
{
    runTask(runCatalogueRead(QStringLiteral("SELECT 1"), {}));
    ASSERT_NE(currentCatalogueReader(), nullptr);
    shrinkCatalogueMemory();
    EXPECT_EQ(currentCatalogueReader(), nullptr);
    ASSERT_TRUE(pumpUntil(readerGone));
}

TEST_F(Reader, ReopeningTheDatabaseStopsTheReader)
{
    runTask(runCatalogueRead(QStringLiteral("SELECT 1"), {}));
    ASSERT_NE(currentCatalogueReader(), nullptr);
    openCatalogueDatabase(path(QStringLiteral("other")));
    EXPECT_EQ(currentCatalogueReader(), nullptr);
    runTask(runCatalogueRead(QStringLiteral("SELECT 1"), {}));
    ASSERT_NE(currentCatalogueReader(), nullptr);
    EXPECT_EQ(currentCatalogueReader()->dbPath(), catalogueStore().databasePath());
}
