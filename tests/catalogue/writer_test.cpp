/*
 * Checks how catalogues are written. An import puts its rows under a new generation number in
 * batches, together with full-text rows, name blocks and category counts, and its commit points
 * the catalogue row at that generation and thins the older ones. The fixture opens a store in a
 * temporary folder under a manual clock, and its helpers read the tables back as maps from
 * generation to row count, which most tests compare. Later tests bring in a second writer, through
 * the lease inside one process or through another path to the same file, and then a purge, a full
 * disk and the return of free pages.
 */
#include "base/clock.h"
#include "base/workers.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/schema.h"
#include "catalogue/writer.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <map>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

// The category cycles through none and "Cat 1" up to the given number. With three categories,
// records 0, 4, 8 and so on have none. The name ends in the index of the record, which lets later
// checks compare it with the stored position.
std::vector<CatalogueRecord> channelRecords(int n, const QString &tag = QStringLiteral("c"), int categories = 3)
{
    std::vector<CatalogueRecord> records;
    records.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        std::optional<QString> category;
        if (categories > 0 && i % (categories + 1) != 0)
            category = QStringLiteral("Cat %1").arg(i % (categories + 1));
        records.push_back(std::make_shared<const Channel>(QStringLiteral("%1 Channel %2").arg(tag).arg(i),
                                                          QStringLiteral("http://h/%1/%2.ts").arg(tag).arg(i),
                                                          std::nullopt, category));
    }
    return records;
}

// The same records as plain channel pointers, the form that writeChannelList takes. std::get would
// throw if a record were of another kind.
std::vector<ChannelPtr> channelList(int n, const QString &tag = QStringLiteral("c"))
{
    std::vector<ChannelPtr> list;
    for (const CatalogueRecord &r : channelRecords(n, tag))
        list.push_back(std::get<ChannelPtr>(r));
    return list;
}

// A fresh store for each test, with queries that look at the tables directly instead of through
// the classes under test. The store and the clock are global, so SetUp and TearDown put them in
// place and take them away.
class Generations : public telvora::test::TempDirTest {
protected:
    void SetUp() override
    {
        // Comes first, since path() below needs the temporary folder.
        TempDirTest::SetUp();
        setAppClock(&clock);
        openCatalogueDatabase(path("catalogue"));
        // The helpers of the fixture dereference this connection without looking, so a failed
        // opening must stop the test here.
        ASSERT_NE(catalogueStore().uiConnection(), nullptr);
    }
    void TearDown() override
    {
        catalogueStore().reset();
        // The clock is a member of the fixture, and the global pointer must not outlive it.
        setAppClock(nullptr);
    }

    // Valid while the store is open; a test that resets the store cannot use it afterwards.
    DbConnection &db() { return *catalogueStore().uiConnection(); }
    CatalogueTarget channels(const QString &playlist = QStringLiteral("100")) const
    {
        return CatalogueTarget::forChannels(playlist);
    }

    // Row count per generation in the table of rows.
    std::map<qint64, qint64> rowGens(const QString &table = QStringLiteral("channels"),
                                     const QString &playlist = QStringLiteral("100"))
    {
        // A generation without rows has no entry here, while rangeGens lists it with 0.
        std::map<qint64, qint64> gens;
        for (const DbRow &r : db().query("SELECT gen, count(*) AS n FROM " + table + " WHERE playlist = ? GROUP BY gen",
                                         {playlist}))
            gens[r.integer("gen")] = r.integer("n");
        return gens;
    }
    // Range count per generation in fts_ranges, checked against the full-text rows they name.
    std::map<qint64, qint64> rangeGens(const QString &kind = QStringLiteral("channels"),
                                       const QString &playlist = QStringLiteral("100"))
    {
        std::map<qint64, qint64> gens;
        for (const DbRow &r : db().query("SELECT gen, base, count FROM fts_ranges WHERE playlist = ? AND kind = ?",
                                         {playlist, kind})) {
            // Recorded even when it is 0, since an empty import still has a range.
            gens[r.integer("gen")] = r.integer("count");
            const qint64 base = r.integer("base");
            // A range owns the rowids from base to base + count - 1. With base 11 and count 5
            // these are 11 to 15. With count 0 the upper end lies below the lower one, so BETWEEN
            // matches nothing, as it should.
            EXPECT_EQ(db().queryInteger("SELECT count(*) FROM " + kind + "_fts WHERE rowid BETWEEN ? AND ?",
                                        {base, base + r.integer("count") - 1}),
                      r.integer("count"));
            // Each full-text row holds the lower-case name of the row at base + pos.
            EXPECT_EQ(db().queryInteger("SELECT count(*) FROM " + kind + "_fts f JOIN " + kind +
                                            " c ON c.playlist = ? AND c.gen = ? AND c.pos = f.rowid - ? "
                                            "WHERE f.rowid BETWEEN ? AND ? AND f.name = c.name_lower",
                                        {playlist, r.integer("gen"), base, base, base + r.integer("count") - 1}),
                      r.integer("count"));
        }
        // The name blocks hold each row of a non-empty range once, as its lower-case name beside its
        // position, and nothing of any other generation.
        std::map<qint64, qint64> blocked;
        // The positions are a blob of 64-bit integers; as hex they can be fetched as text and
        // decoded below.
        for (const DbRow &r : db().query("SELECT gen, names, hex(positions) AS positions FROM search_blocks WHERE playlist = ? AND kind = ?",
                                         {playlist, kind})) {
            const QByteArray positions = QByteArray::fromHex(r.text("positions").toLatin1());
            const QStringList names = r.text("names").split(QLatin1Char('\n'));
            // The names are joined by line feeds, and the name at index i belongs to the integer
            // at index i, so both sides must have the same length.
            EXPECT_EQ(qsizetype(positions.size() / sizeof(qint64)), names.size());
            // Stops at the shorter side, so that a mismatch reported above does not lead to a read
            // past the end of the blob.
            for (qsizetype i = 0; i < names.size() && i * qsizetype(sizeof(qint64)) < positions.size(); ++i) {
                qint64 pos = 0;
                // Copied bytewise because the array gives no promise of alignment for a 64-bit
                // integer.
                std::memcpy(&pos, positions.constData() + i * sizeof(qint64), sizeof pos);
                EXPECT_EQ(db().queryOne("SELECT name_lower FROM " + kind + " WHERE playlist = ? AND gen = ? AND pos = ?",
                                        {playlist, r.integer("gen"), pos})
                              ->text("name_lower"),
                          names[i]);
            }
            // Adds up, because the names of one generation may be spread over several blocks.
            blocked[r.integer("gen")] += names.size();
        }
        // An empty generation has a range but no block, so ranges of 0 are left out before the two
        // maps are compared.
        std::map<qint64, qint64> nonEmpty;
        for (const auto &[gen, n] : gens) {
            if (n > 0)
                nonEmpty[gen] = n;
        }
        EXPECT_EQ(blocked, nonEmpty);
        return gens;
    }
    // The sum over the categories, with rows of no category counted under null, must give the row
    // count of the generation. A generation without rows is missing from the map.
    std::map<qint64, qint64> countGens(const QString &kind = QStringLiteral("channels"),
                                       const QString &playlist = QStringLiteral("100"))
    {
        std::map<qint64, qint64> gens;
        for (const DbRow &r : db().query("SELECT gen, sum(count) AS n FROM category_counts WHERE playlist = ? AND kind = ? "
                                         "GROUP BY gen",
                                         {playlist, kind}))
            gens[r.integer("gen")] = r.integer("n");
        return gens;
    }
    // Counts the rows of all playlists and generations together. A query without a value gives -1,
    // which cannot be taken for an empty table.
    qint64 ftsRows(const QString &kind = QStringLiteral("channels"))
    {
        return db().queryInteger("SELECT count(*) FROM " + kind + "_fts").value_or(-1);
    }
    // Nothing is returned for a catalogue that was never committed; rows without a commit do not
    // create this entry.
    std::optional<DbRow> catalogueRow(const QString &playlist = QStringLiteral("100"),
                                      const QString &kind = QStringLiteral("channels"))
    {
        return db().queryOne("SELECT gen, count, created_at, updated_at, origin FROM catalogues WHERE playlist = ? AND kind = ?",
                             {playlist, kind});
    }

    // Starts 500 microseconds past a whole millisecond, which shows that the stored times are cut
    // to milliseconds.
    ManualClock clock{1'700'000'000'000'500};
};

TEST_F(Generations, FirstWriteCreatesGenerationOne)
{
    auto writer = CatalogueWriter::create(channels());
    // Zero stands for a catalogue that does not exist yet, so the first generation is 1.
    EXPECT_EQ(writer->current(), 0);
    EXPECT_EQ(writer->next(), 1);
    for (const CatalogueRecord &r : channelRecords(8))
        writer->add(r);
    EXPECT_EQ(writer->commit(), 8);
    // A commit ends the writer whether it succeeds or, as a later test shows, fails.
    EXPECT_TRUE(writer->isClosed());

    const DbRow row = catalogueRow().value();
    EXPECT_EQ(row.integer("gen"), 1);
    EXPECT_EQ(row.integer("count"), 8);
    EXPECT_EQ(row.integer("created_at"), 1'700'000'000'000);
    EXPECT_EQ(row.integer("updated_at"), row.integer("created_at"));
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 8}}));
    EXPECT_EQ(rangeGens(), (std::map<qint64, qint64>{{1, 8}}));
    EXPECT_EQ(countGens(), (std::map<qint64, qint64>{{1, 8}}));
    // Of records 0 to 7, those at 0 and 4 have no category.
    EXPECT_EQ(db().queryInteger("SELECT count FROM category_counts WHERE playlist = '100' AND gen = 1 AND category IS NULL"), 2);
    // Positions start at 0, so eight rows end at 7.
    EXPECT_EQ(db().queryInteger("SELECT max(pos) FROM channels"), 7);
}

TEST_F(Generations, RowsOfADeadGenerationAreSkippedAndDeletedByTheNextCommit)
{
    writeCatalogueItems(channels(), channelRecords(3));
    // Rows a writer of an earlier version left under generation 3 while the catalogue is at 1,
    // and a reservation of a writer that was killed (nobody holds its slot) at 5.
    db().execute("INSERT INTO channels (playlist, gen, pos, name, name_lower, url) VALUES ('100', 3, 0, 'x', 'x', 'u')", {});
    // No running writer holds slot 7, and that is what marks the reservation as dead.
    db().execute("INSERT INTO catalogue_writers (playlist, kind, gen, slot, started_at) VALUES ('100', 'channels', 5, 7, 0)", {});
    db().execute("INSERT INTO channels (playlist, gen, pos, name, name_lower, url) VALUES ('100', 5, 0, 'y', 'y', 'u')", {});
    auto writer = CatalogueWriter::create(channels());
    EXPECT_EQ(writer->current(), 1);
    // The new number lies above the current generation 1, the stray rows at 3 and the reservation
    // at 5, so it cannot meet rows that are already in the table.
    EXPECT_EQ(writer->next(), 6);
    for (const CatalogueRecord &r : channelRecords(2, "b"))
        writer->add(r);
    EXPECT_EQ(writer->commit(), 2);
    EXPECT_EQ(catalogueRow()->integer("gen"), 6);
    // The generation it replaced stays for the lists opened on it; the dead ones are gone.
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 3}, {6, 2}}));
    EXPECT_EQ(db().queryInteger("SELECT count(*) FROM catalogue_writers"), 0);
    // Now 6 is the generation being replaced and is kept, while generation 1 goes.
    writeCatalogueItems(channels(), channelRecords(1, "c"));
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{6, 2}, {7, 1}}));
}

// A batch is written by the add that fills it, so rows reach the table while the import is still
// running.
TEST_F(Generations, RecordsAreWrittenInBatchesOf2000)
{
    const std::vector<CatalogueRecord> records = channelRecords(4500);
    auto writer = CatalogueWriter::create(channels());
    // Reads the table from outside the writer and so sees which batches have been stored so far.
    auto written = [&] { return db().queryInteger("SELECT count(*) FROM channels WHERE gen = 1").value_or(0); };
    for (int i = 0; i < 4500; ++i) {
        writer->add(records[size_t(i)]);
        // Index 1999 is the 2000th add. The expected counts are 0 at 1998, 2000 at 1999, and 4000
        // at both 3999 and 4499.
        if (i == 1998 || i == 1999 || i == 3999 || i == 4499) {
            SCOPED_TRACE(i);
            EXPECT_EQ(written(), i < 1999 ? 0 : (i < 3999 ? 2000 : 4000));
        }
    }
    // The 4500 records less two batches wait in memory until the commit writes them.
    EXPECT_EQ(writer->buffered(), 500);
    EXPECT_EQ(writer->commit(), 4500);
    // With 4500 rows, 4500 different positions between 0 and 4499 leave no room for a gap or a
    // repeat where two batches meet.
    EXPECT_EQ(db().queryInteger("SELECT count(DISTINCT pos) FROM channels WHERE gen = 1 AND pos BETWEEN 0 AND 4499"), 4500);
    // Positions follow the order of the adds.
    EXPECT_EQ(db().queryOne("SELECT url FROM channels WHERE gen = 1 AND pos = 4321")->text("url"),
              std::get<ChannelPtr>(records[4321])->url());
    EXPECT_EQ(catalogueRow()->integer("count"), 4500);
    EXPECT_EQ(rangeGens(), (std::map<qint64, qint64>{{1, 4500}}));
}

// A long import keeps the log small: it is copied back as batches commit, never held whole
// until the end.
TEST_F(Generations, TheLogStaysBoundedDuringALongWrite)
{
    CatalogueTarget target = channels();
    // A low limit, so that the log is copied back many times during this import.
    target.checkpointPages = 64;
    // SQLite keeps the write-ahead log beside the database under this suffix.
    const QString wal = target.dbPath + QStringLiteral("-wal");
    auto writer = CatalogueWriter::create(target);
    // With 200 characters in each address, 60'000 rows carry at least 12 million characters, far
    // more than the limit set for the log.
    const QString padding(200, QLatin1Char('x'));
    qint64 largestLog = 0;
    for (int i = 0; i < 60'000; ++i) {
        writer->add(std::make_shared<const Channel>(QStringLiteral("Channel %1").arg(i),
                                                    QStringLiteral("http://h/%1/%2.ts").arg(padding).arg(i)));
        // Measured on the first add after a full batch, when the log has just taken that batch.
        if (i % kCatalogueWriterBatch == 0)
            largestLog = std::max(largestLog, QFileInfo(wal).size());
    }
    EXPECT_EQ(writer->commit(), 60'000);
    // Over 12 MB of rows went through a log that never held more than a few batches.
    EXPECT_GT(QFileInfo(target.dbPath).size(), 12'000'000);
    EXPECT_LT(largestLog, 4'000'000);
}

// An import without records is a valid result and not a failure: the catalogue moves to generation
// 2 with a count of 0, and generation 1 stays behind it as the previous one.
TEST_F(Generations, ZeroRecordsStillSwitchToAnEmptyGeneration)
{
    writeCatalogueItems(channels(), channelRecords(5));
    EXPECT_EQ(writeCatalogueItems(channels(), {}), 0);
    EXPECT_EQ(catalogueRow()->integer("gen"), 2);
    EXPECT_EQ(catalogueRow()->integer("count"), 0);
    EXPECT_EQ(rangeGens(), (std::map<qint64, qint64>{{1, 5}, {2, 0}}));
    // There are no categories to count, so the new generation gets no rows here, although it does
    // get a range.
    EXPECT_EQ(db().queryInteger("SELECT count(*) FROM category_counts WHERE gen = 2"), 0);
    EXPECT_EQ(countGens(), (std::map<qint64, qint64>{{1, 5}}));
}

TEST_F(Generations, EachCommitKeepsExactlyTheCurrentAndThePreviousGeneration)
{
    writeCatalogueItems(channels(), channelRecords(10, "one"));
    writeCatalogueItems(channels(), channelRecords(20, "two"));
    // The clock moves between the second and the third write, so the difference between update and
    // creation time checked below comes from the third.
    clock.advanceSeconds(60);
    writeCatalogueItems(channels(), channelRecords(30, "three"));
    // Another playlist's catalogue is left alone.
    writeCatalogueItems(channels("200"), channelRecords(4, "other"));

    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{2, 20}, {3, 30}}));
    EXPECT_EQ(rangeGens(), (std::map<qint64, qint64>{{2, 20}, {3, 30}}));
    EXPECT_EQ(countGens(), (std::map<qint64, qint64>{{2, 20}, {3, 30}}));
    EXPECT_EQ(ftsRows(), 20 + 30 + 4);  // the full-text rows of generation 1 are gone
    // The names in the full-text table are in lower case, and so is the pattern.
    EXPECT_EQ(db().queryInteger("SELECT count(*) FROM channels_fts WHERE name LIKE 'one channel%'"), 0);
    const DbRow row = catalogueRow().value();
    EXPECT_EQ(row.integer("gen"), 3);
    // The creation time is still that of the first write and the update time that of the third, 60
    // seconds later, in milliseconds.
    EXPECT_EQ(row.integer("updated_at") - row.integer("created_at"), 60'000);
    EXPECT_EQ(rowGens("channels", "200"), (std::map<qint64, qint64>{{1, 4}}));
}

TEST_F(Generations, CommitKeepsOriginAndCreationTime)
{
    writeCatalogueItems(channels(), channelRecords(1));
    // Set from outside the writer, to show that a commit updates the existing catalogue row and
    // leaves the fields it does not own.
    db().execute("UPDATE catalogues SET origin = 'sig' WHERE playlist = '100'", {});
    clock.advanceSeconds(5);
    writeCatalogueItems(channels(), channelRecords(1));
    EXPECT_EQ(catalogueRow()->optText("origin"), QStringLiteral("sig"));
    EXPECT_EQ(catalogueRow()->integer("created_at"), 1'700'000'000'000);
}

TEST_F(Generations, FailedCommitLeavesTheCurrentGenerationIntact)
{
    writeCatalogueItems(channels(), channelRecords(6, "kept"));
    // Makes the step that switches the catalogue fail, after the rows of the new generation have
    // been written.
    db().exec("CREATE TRIGGER fail_commit BEFORE INSERT ON catalogues BEGIN SELECT RAISE(ABORT, 'x'); END");
    auto writer = CatalogueWriter::create(channels());
    // More than one batch, so 2000 rows are already in the table when the commit fails and have to
    // be removed again, not merely forgotten in memory.
    for (const CatalogueRecord &r : channelRecords(2500, "lost"))
        writer->add(r);
    EXPECT_THROW(writer->commit(), DatabaseError);
    EXPECT_TRUE(writer->isClosed());
    // Calling abort on a closed writer does nothing, so clean-up code may call it after a failed
    // commit.
    writer->abort();  // nothing left to do

    EXPECT_EQ(catalogueRow()->integer("gen"), 1);
    EXPECT_EQ(catalogueRow()->integer("count"), 6);
    EXPECT_EQ(rangeGens(), (std::map<qint64, qint64>{{1, 6}}));
    EXPECT_EQ(countGens(), (std::map<qint64, qint64>{{1, 6}}));
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 6}}));  // the failed writer took its rows with it
    EXPECT_EQ(ftsRows(), 6);
    EXPECT_EQ(db().queryInteger("SELECT count(*) FROM catalogue_writers"), 0);
    // The lease was given back with the close.
    EXPECT_TRUE(tryAcquireCatalogueWriteLease(channels()).has_value());
}

TEST_F(Generations, FailedBatchKeepsItsRecordsAndPositions)
{
    // Fails in the middle of the first batch, after 1500 rows have gone in, so a partial batch
    // would show.
    db().exec("CREATE TRIGGER fail_batch BEFORE INSERT ON channels WHEN NEW.pos = 1500 "
              "BEGIN SELECT RAISE(ABORT, 'batch'); END");
    const std::vector<CatalogueRecord> records = channelRecords(2100);
    auto writer = CatalogueWriter::create(channels());
    for (int i = 0; i < 1999; ++i)
        writer->add(records[size_t(i)]);
    // The add that fills the batch reports the error, but its record has already been taken into
    // the buffer.
    EXPECT_THROW(writer->add(records[1999]), DatabaseError);
    EXPECT_EQ(writer->buffered(), 2000);
    // The position moves on when a batch is stored, not when a record is added, so it is still 0
    // here.
    EXPECT_EQ(writer->nextPos(), 0);
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{}));  // the batch was rolled back
    db().exec("DROP TRIGGER fail_batch");
    // Continues after record 1999. Adding that one again would store it twice, because the failed
    // add kept it.
    for (int i = 2000; i < 2100; ++i)
        writer->add(records[size_t(i)]);
    EXPECT_EQ(writer->commit(), 2100);
    // Records from before and after the failure share one unbroken run of positions.
    EXPECT_EQ(db().queryInteger("SELECT count(DISTINCT pos) FROM channels WHERE gen = 1 AND pos < 2100"), 2100);
}

TEST_F(Generations, AbortDropsTheNewGenerationOnly)
{
    writeCatalogueItems(channels(), channelRecords(3));
    auto writer = CatalogueWriter::create(channels());
    // One record more than a batch: 2000 rows are stored and one is still in memory.
    for (const CatalogueRecord &r : channelRecords(2001, "new"))
        writer->add(r);
    // Rows of an unfinished import are visible in the table. Readers are kept from them because
    // the catalogue row still names generation 1.
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 3}, {2, 2000}}));
    writer->abort();
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 3}}));
    EXPECT_EQ(catalogueRow()->integer("gen"), 1);
}

TEST_F(Generations, WrongRecordsAndTheGuideFailWithTheirTexts)
{
    auto writer = CatalogueWriter::create(channels());
    const CatalogueRecord film = std::make_shared<const Film>("1", "F", "mp4");
    try {
        // The kind of a record is checked when it is added, before it can reach the buffer, so one
        // wrong record does not spoil the writer.
        writer->add(film);
        FAIL();
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Not a catalogue item."));
    }
    EXPECT_EQ(writer->buffered(), 0);
    // Gives the lease back, which the one-call write below needs for the same catalogue.
    writer->abort();

    // A failed write through the one-call form aborts what it wrote.
    std::vector<CatalogueRecord> mixed = channelRecords(2500);
    // The film comes after 2500 good records, so a batch is already stored when the write fails
    // and the clean-up has rows to delete.
    mixed.push_back(film);
    EXPECT_THROW(writeCatalogueItems(channels(), mixed), ArgumentError);
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{}));
    // A catalogue whose first import failed still counts as not there.
    EXPECT_FALSE(catalogueRow());

    const CatalogueTarget guide(CatalogueKindDb::guide, "100");
    try {
        CatalogueWriter::create(guide);
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A guide has no items."));
    }
    // A create that throws must not leave the lease taken, or later writers of this catalogue
    // would wait for nobody.
    EXPECT_TRUE(tryAcquireCatalogueWriteLease(guide).has_value());
}

TEST_F(Generations, FilmsAndSeriesUseTheirOwnTables)
{
    std::vector<CatalogueRecord> films;
    // The added time of -1 is stored as it is and not taken for a missing value.
    for (int i = 0; i < 3; ++i)
        films.push_back(std::make_shared<const Film>(QString::number(i), QStringLiteral("Film %1").arg(i), "mkv",
                                                     std::nullopt, QStringLiteral("Action"), 6.0, qint64(-1)));
    EXPECT_EQ(writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, "100"), films), 3);
    EXPECT_EQ(db().queryInteger("SELECT count(*) FROM movies WHERE added_at = -1"), 3);
    EXPECT_EQ(rangeGens("movies"), (std::map<qint64, qint64>{{1, 3}}));
    const std::vector<CatalogueRecord> series{std::make_shared<const Series>("s", "Série")};
    EXPECT_EQ(writeCatalogueItems(CatalogueTarget(CatalogueKindDb::series, "100"), series), 1);
    EXPECT_EQ(rangeGens("series"), (std::map<qint64, qint64>{{1, 1}}));
    // Each kind has its own catalogue row; writing films and series creates none for channels.
    EXPECT_EQ(catalogueRow("100", "channels"), std::nullopt);
}

TEST_F(Generations, TargetNeedsAnOpenStore)
{
    // A target takes the path of the database from the open store, so without one there is nothing
    // to point at.
    catalogueStore().reset();
    EXPECT_THROW(CatalogueTarget::forChannels("100"), StateError);
}

// Two writers of one catalogue started together on two threads: the second waits for the first,
// so both generations are whole and the catalogue names the last one committed.
TEST_F(Generations, TwoWritersOfOneCatalogueOnTwoThreadsEndConsistent)
{
    // From the second round on there are older generations to thin while the two writers compete.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const CatalogueTarget target = channels();
        std::atomic<int> ready{0};
        // Takes the counter by reference, which is fine because both futures are awaited before
        // the round ends.
        auto job = [&ready, target](int n, QString tag) {
            const std::vector<CatalogueRecord> records = channelRecords(n, tag);
            ++ready;
            // Holds each thread until the other has its records ready, so both ask for the lease
            // at about the same time. It needs two worker threads running at once.
            while (ready.load() < 2) {
            }
            return writeCatalogueItems(target, records);
        };
        QFuture<qint64> a = runInWorker([job] { return job(4100, "a"); });
        QFuture<qint64> b = runInWorker([job] { return job(2300, "b"); });
        a.waitForFinished();
        b.waitForFinished();
        EXPECT_EQ(a.result(), 4100);
        EXPECT_EQ(b.result(), 2300);

        const DbRow row = catalogueRow().value();
        const qint64 gen = row.integer("gen");
        const std::map<qint64, qint64> gens = rowGens();
        // The current generation and the one before it, with those of earlier rounds thinned away.
        ASSERT_EQ(gens.size(), 2u);
        ASSERT_TRUE(gens.count(gen));
        EXPECT_EQ(gens.at(gen), row.integer("count"));
        // Either writer may win, so the expected size follows from the other one: if the live
        // generation has 4100 rows, the previous has 2300.
        EXPECT_EQ(gens.at(gen - 1), row.integer("count") == 4100 ? 2300 : 4100);
        EXPECT_EQ(rangeGens(), gens);
        EXPECT_EQ(countGens(), gens);
        // 4100 + 2300, so the full-text rows of earlier rounds are gone too.
        EXPECT_EQ(ftsRows(), 6400);
    }
}

// Lets a test poll a flag instead of blocking on the task. The flag must outlive the coroutine,
// and it stays false if the awaited task throws.
QCoro::Task<> markDone(QCoro::Task<> task, bool *done)
{
    co_await task;
    *done = true;
}

// A small list written from the UI thread while a worker holds the catalogue: the UI keeps
// running and the write follows the worker's.
TEST_F(Generations, UiThreadWriteAwaitsTheLeaseWithoutBlocking)
{
    const CatalogueTarget target = channels();
    // Shared between this test and the worker, so the flags stay alive for the worker even if an
    // assertion ends the test early.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto holding = std::make_shared<std::atomic<bool>>(false);
    QFuture<qint64> worker = runInWorker([target, gate, holding] {
        auto writer = CatalogueWriter::create(target);
        for (const CatalogueRecord &r : channelRecords(700, "worker"))
            writer->add(r);
        // Set after create has returned, when the worker holds the lease. Its 700 records are
        // below one batch and are still in memory.
        holding->store(true);
        while (!gate->load())
            QThread::msleep(1);
        return writer->commit();
    });
    ASSERT_TRUE(pumpUntil([&] { return holding->load(); }));
    // Blocking here would stop the event loop, so the waiting form refuses to run on this thread
    // and throws.
    EXPECT_THROW(waitForCatalogueWriteLease(target), StateError);  // the UI thread never waits

    bool done = false;
    // The coroutine starts to run at once and stops where it needs the lease that the worker
    // holds.
    QCoro::Task<> write = markDone(writeChannelList("100", channelList(12, "ui")), &done);
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    // The timer fires while the write is pending, which shows that the event loop goes on turning.
    EXPECT_TRUE(pumpUntil([&] { return timerFired; }));
    EXPECT_FALSE(done);
    // Neither import has committed yet, so the catalogue does not exist.
    EXPECT_FALSE(catalogueRow());

    // Lets the worker commit; the lease it then gives up goes to the waiting write.
    gate->store(true);
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    runTask(std::move(write));
    worker.waitForFinished();
    EXPECT_EQ(worker.result(), 700);
    // The worker's import came first as generation 1, and the write from this thread followed as
    // 2.
    EXPECT_EQ(catalogueRow()->integer("gen"), 2);
    EXPECT_EQ(catalogueRow()->integer("count"), 12);
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 700}, {2, 12}}));
}

TEST_F(Generations, ChannelListsOnBothSidesOfTheWorkerThreshold)
{
    // One size below the limit and one at it, so that both ways of writing a list run and must
    // leave the same result.
    for (int n : {kChannelListWorkerThreshold - 1, kChannelListWorkerThreshold}) {
        SCOPED_TRACE(n);
        runTask(writeChannelList("100", channelList(n)));
        EXPECT_EQ(catalogueRow()->integer("count"), n);
        // The last key of the ordered map is the highest generation, the one just written.
        EXPECT_EQ(rowGens().rbegin()->second, n);
    }
}

TEST_F(Generations, AWaiterThatGoesAwayPassesTheLeaseOn)
{
    const CatalogueTarget target = channels();
    std::optional<CatalogueWriteLease> first = tryAcquireCatalogueWriteLease(target);
    ASSERT_TRUE(first);
    {
        // Queued behind the first lease and then dropped at the end of the block. If its place in
        // the queue stayed, the release below would hand the lease to a future that nobody reads.
        QFuture<CatalogueWriteLease> abandoned = acquireCatalogueWriteLease(target);
        EXPECT_FALSE(abandoned.isFinished());
    }
    QFuture<CatalogueWriteLease> second = acquireCatalogueWriteLease(target);
    // The first holder still has it; a request in the queue does not change that.
    EXPECT_FALSE(tryAcquireCatalogueWriteLease(target));
    first->release();
    // The release hands the lease over directly, so the waiting future is finished at once,
    // without a turn of the event loop.
    ASSERT_TRUE(second.isFinished());
    CatalogueWriteLease held = second.result();
    EXPECT_TRUE(held.isHeld());
    EXPECT_FALSE(tryAcquireCatalogueWriteLease(target));
    // Leases of other catalogues are independent.
    EXPECT_TRUE(tryAcquireCatalogueWriteLease(channels("200")));
    held.release();
    // QFuture keeps its result after result() has been called, so the future is cleared as well as
    // the lease taken from it.
    second = {};
    EXPECT_TRUE(tryAcquireCatalogueWriteLease(target));
}

// Writers of one catalogue that do not share this process's lease, as in two processes: the
// second is given its database through another path (a link to the same folder).
class WritersOfTwoProcesses : public Generations {
protected:
    // The link is made after the base has opened the store, since it points to the folder created
    // there.
    void SetUp() override
    {
        Generations::SetUp();
        ASSERT_TRUE(QFile::link(path("catalogue"), path("other")));
    }
    // The same database file under a different path. What keeps the two writers apart then is in
    // the database itself: the reserved generation numbers in catalogue_writers.
    CatalogueTarget otherProcess(const QString &playlist = QStringLiteral("100")) const
    {
        return CatalogueTarget(QDir(path("other")).filePath("catalogue.db"), CatalogueKindDb::channels, playlist);
    }
};

// The numbers are given out when the writers are created, and the outcome depends on them and not
// on who commits last. A commit below the live generation is refused.
TEST_F(WritersOfTwoProcesses, EachGetsItsOwnGenerationAndAnOlderOneNeverReplacesANewer)
{
    for (const bool olderCommitsFirst : {true, false}) {
        SCOPED_TRACE(olderCommitsFirst);
        const QString playlist = olderCommitsFirst ? QStringLiteral("100") : QStringLiteral("101");
        writeCatalogueItems(channels(playlist), channelRecords(5, "base"));
        const qint64 base = catalogueRow(playlist)->integer("gen");
        // The order of these two lines decides which import counts as the older one: this gets
        // base + 1 and the next base + 2.
        auto older = CatalogueWriter::create(channels(playlist));
        auto newer = CatalogueWriter::create(otherProcess(playlist));
        EXPECT_EQ(newer->next(), older->next() + 1);
        for (const CatalogueRecord &r : channelRecords(2100, "older"))
            older->add(r);
        for (const CatalogueRecord &r : channelRecords(2300, "newer"))
            newer->add(r);
        if (olderCommitsFirst) {
            // In this order both succeed. The second commit keeps its own generation and the one
            // it replaced, base + 1, and drops base.
            EXPECT_EQ(older->commit(), 2100);
            EXPECT_EQ(newer->commit(), 2300);
            EXPECT_EQ(rowGens("channels", playlist), (std::map<qint64, qint64>{{base + 1, 2100}, {base + 2, 2300}}));
        } else {
            // Now the older import is still running when the newer commits. Of its 2100 records
            // one batch of 2000 is stored, and those rows must stay for it.
            EXPECT_EQ(newer->commit(), 2300);
            // The newer commit keeps the rows of a writer that still runs.
            EXPECT_EQ(rowGens("channels", playlist),
                      (std::map<qint64, qint64>{{base, 5}, {base + 1, 2000}, {base + 2, 2300}}));
            try {
                // Refused, because generation base + 2 is already live; the rows it had stored are
                // removed with it.
                older->commit();
                FAIL() << "an older import replaced a newer one";
            } catch (const StateError &e) {
                EXPECT_EQ(e.message(), QString::fromLatin1(kSupersededWriteText));
            }
            EXPECT_EQ(rowGens("channels", playlist), (std::map<qint64, qint64>{{base, 5}, {base + 2, 2300}}));
        }
        EXPECT_EQ(catalogueRow(playlist)->integer("gen"), base + 2);
        EXPECT_EQ(catalogueRow(playlist)->integer("count"), 2300);
        // Success and refusal alike remove the reservation of the writer.
        EXPECT_EQ(db().queryInteger("SELECT count(*) FROM catalogue_writers"), 0);
    }
}

// What a killed writer left (its reservation, held by nobody now, and its rows) goes with the
// start-up purge; a writer that runs keeps its rows.
TEST_F(WritersOfTwoProcesses, ThePurgeDeletesWhatDeadWritersLeftAndKeepsRunningOnes)
{
    writeCatalogueItems(channels(), channelRecords(5, "one"));
    writeCatalogueItems(channels(), channelRecords(6, "two"));
    db().execute("INSERT INTO catalogue_writers (playlist, kind, gen, slot, started_at) VALUES ('100', 'channels', 3, 90, 0)", {});
    db().execute("INSERT INTO channels (playlist, gen, pos, name, name_lower, url) VALUES ('100', 3, 0, 'x', 'x', 'u')", {});
    // Gets generation 4, because the dead reservation has already used 3.
    auto running = CatalogueWriter::create(otherProcess());
    for (const CatalogueRecord &r : channelRecords(2001, "running"))
        running->add(r);
    // A catalogue whose first import was killed has rows and no catalogue row.
    db().execute("INSERT INTO channels (playlist, gen, pos, name, name_lower, url) VALUES ('200', 1, 0, 'z', 'z', 'u')", {});

    purgeDeadGenerations().waitForFinished();
    // What remains is the current generation 2, its predecessor 1 and the stored batch of the
    // running writer; the dead 3 is gone.
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 5}, {2, 6}, {4, 2000}}));
    EXPECT_EQ(rowGens("channels", "200"), (std::map<qint64, qint64>{}));
    // The one left belongs to the running writer.
    EXPECT_EQ(db().queryInteger("SELECT count(*) FROM catalogue_writers"), 1);
    EXPECT_EQ(running->commit(), 2001);
    // The commit makes 4 live and keeps 2 as its predecessor, so generation 1 goes now.
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{2, 6}, {4, 2001}}));
}

// Another process commits just as a commit, or the start-up purge, starts thinning the
// generations of the catalogue, after it looked at the current one: the import that reported
// success is live and whole, the generation it replaced stays readable, and an older import
// finishing after it fails instead of replacing it.
TEST_F(WritersOfTwoProcesses, ACommitMadeAsAnotherStartsThinningStaysWhole)
{
    // Names the operation whose thinning is interrupted; a commit by another writer is made in the
    // middle of it.
    enum class Thinner { olderCommit, newerCommit, purge };
    const struct {
        const char *name;
        Thinner thinner;
    } cases[] = {{"an older import's commit", Thinner::olderCommit},
                 {"a newer import's commit", Thinner::newerCommit},
                 {"the start-up purge", Thinner::purge}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use the playlists 100, 101 and 102, so none of them sees the generations of
        // another.
        const QString playlist = QString::number(100 + round++);
        writeCatalogueItems(channels(playlist), channelRecords(5, "base"));
        const qint64 base = catalogueRow(playlist)->integer("gen");
        if (c.thinner == Thinner::purge) {
            // What a killed writer left, for the purge to delete.
            db().execute("INSERT INTO catalogue_writers (playlist, kind, gen, slot, started_at) VALUES (?, 'channels', ?, 90, 0)",
                         {playlist, base + 1});
            db().execute("INSERT INTO channels (playlist, gen, pos, name, name_lower, url) VALUES (?, ?, 0, 'x', 'x', 'u')",
                         {playlist, base + 1});
        }
        // The older import reserved its generation first; each writes more than a batch.
        auto older = CatalogueWriter::create(channels(playlist));
        // In the two commit cases the writers get base + 1 and base + 2. In the purge case the
        // dead reservation holds base + 1, so they get base + 2 and base + 3.
        auto newer = CatalogueWriter::create(otherProcess(playlist));
        for (const CatalogueRecord &r : channelRecords(2100, "older"))
            older->add(r);
        for (const CatalogueRecord &r : channelRecords(2300, "newer"))
            newer->add(r);
        // The writer that commits while the other thins, and what it reports.
        CatalogueWriter *inside = c.thinner == Thinner::newerCommit ? older.get() : newer.get();
        std::optional<qint64> insideRows;
        bool fired = false;
        // The hook is called with the playlist as its generations are about to be thinned, by a
        // commit as well as by the purge.
        setThinningSeamForTests([&](const QString &thinned) {
            if (fired || thinned != playlist)
                return;
            // Set before the commit below, which thins as well and so calls this hook again.
            // Without the flag it would try to commit the same writer a second time.
            fired = true;
            insideRows = inside->commit();
        });
        std::optional<qint64> outsideRows;
        std::optional<QString> outsideFailure;
        try {
            if (c.thinner == Thinner::purge)
                purgeDeadGenerations().waitForFinished();
            else
                outsideRows = (c.thinner == Thinner::olderCommit ? older : newer)->commit();
        } catch (const AppError &e) {
            // The message is kept for the checks below, since a refusal is the expected outcome in
            // one of the cases.
            outsideFailure = e.message();
        }
        // The hook holds references to locals of this round, so it is taken out before they go,
        // and before an assertion can end the test.
        setThinningSeamForTests({});
        // If the hook had not run, the two operations would not have overlapped and the checks
        // below would prove nothing.
        ASSERT_TRUE(fired);

        std::map<qint64, qint64> expected;
        switch (c.thinner) {
        // The newer import went live inside the older one's commit. The older must notice this and
        // fail, and base stays as the generation that was replaced.
        case Thinner::olderCommit:
            EXPECT_EQ(insideRows, 2300);
            EXPECT_EQ(outsideFailure, QString::fromLatin1(kSupersededWriteText));
            expected = {{base, 5}, {base + 2, 2300}};
            break;
        // The older import became live first and was then replaced by the newer, so base + 1 is
        // the predecessor to keep and base may go.
        case Thinner::newerCommit:
            EXPECT_EQ(insideRows, 2100);
            EXPECT_EQ(outsideRows, 2300);
            expected = {{base + 1, 2100}, {base + 2, 2300}};
            break;
        // The purge removes the dead base + 1 and must not touch the generation that became live
        // while it was at work.
        case Thinner::purge:
            EXPECT_EQ(insideRows, 2300);
            EXPECT_EQ(outsideFailure, std::nullopt);
            // The older writer still runs and keeps its rows until it commits.
            EXPECT_EQ(rowGens("channels", playlist), (std::map<qint64, qint64>{{base, 5}, {base + 2, 2000}, {base + 3, 2300}}));
            // Ends the writer that is still running, which drops base + 2 and its reservation, so
            // that the common checks below fit this case too.
            older->abort();
            expected = {{base, 5}, {base + 3, 2300}};
            break;
        }
        // The live generation is the highest number in each of the three cases.
        const qint64 live = expected.rbegin()->first;
        EXPECT_EQ(catalogueRow(playlist)->integer("gen"), live);
        EXPECT_EQ(catalogueRow(playlist)->integer("count"), expected.rbegin()->second);
        EXPECT_EQ(rowGens("channels", playlist), expected);
        EXPECT_EQ(rangeGens("channels", playlist), expected);
        EXPECT_EQ(countGens("channels", playlist), expected);
        // Each generation holds the rows of its import, in its order.
        for (const auto &[gen, n] : expected) {
            // The three imports differ in size, so the row count tells which of them a generation
            // came from.
            const QString tag = n == 5 ? "base" : n == 2100 ? "older" : "newer";
            // Record i was named with its index and must stand at position i, so this finds rows
            // that were mixed up or moved, which a plain count would miss.
            EXPECT_EQ(db().queryInteger("SELECT count(*) FROM channels WHERE playlist = ? AND gen = ? AND name = ? || ' Channel ' || pos",
                                        {playlist, gen, tag}),
                      n)
                << gen;
        }
        EXPECT_EQ(db().queryInteger("SELECT count(*) FROM catalogue_writers WHERE playlist = ?", {playlist}), 0);
    }
}

// The file's page limit stands for a full disk: the import fails with its text, takes its rows
// with it, leaves the log empty and the catalogue as it was, and the next import that fits
// succeeds.
TEST_F(Generations, AFullDiskFailsWithItsTextAndTheNextImportThatFitsSucceeds)
{
    writeCatalogueItems(channels(), channelRecords(100, "kept"));
    CatalogueTarget full = channels();
    // Leaves room for 150 more pages than the file has now: too few for 30'000 records but enough
    // for the 300 written afterwards.
    full.maxPages = int(db().queryInteger("PRAGMA page_count").value_or(0)) + 150;
    try {
        writeCatalogueItems(full, channelRecords(30'000, "huge"));
        FAIL() << "the import fitted";
    } catch (const CatalogueDiskFullError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Not enough disk space to save the catalogue."));
    }
    EXPECT_EQ(catalogueRow()->integer("count"), 100);
    EXPECT_EQ(rowGens(), (std::map<qint64, qint64>{{1, 100}}));
    EXPECT_EQ(db().queryInteger("SELECT count(*) FROM catalogue_writers"), 0);
    // A log that kept its size would go on using the space that has just run out.
    EXPECT_EQ(QFileInfo(full.dbPath + "-wal").size(), 0);
    // Uses the same limit as the failed import, so it can succeed only if the pages taken by that
    // import are free again.
    EXPECT_EQ(writeCatalogueItems(full, channelRecords(300, "fits")), 300);
    EXPECT_EQ(catalogueRow()->integer("count"), 300);
}

// Free pages go back to the disk after a write that freed much of the file, so an aborted
// large import leaves the file as small as before it.
TEST_F(Generations, FreedPagesGoBackToTheDisk)
{
    // Free pages can be handed back step by step only in a file with this setting, so a new file
    // has to start with it.
    EXPECT_TRUE(catalogueSpaceUse(db()).incremental);
    writeCatalogueItems(channels(), channelRecords(200, "kept"));
    const qint64 before = catalogueSpaceUse(db()).pages;
    auto writer = CatalogueWriter::create(channels());
    // Ten full batches, all of them stored in the file before the abort.
    for (const CatalogueRecord &r : channelRecords(20'000, "dropped"))
        writer->add(r);
    // Makes sure that the file really grew; otherwise the check at the end would pass without
    // anything having been given back.
    EXPECT_GT(catalogueSpaceUse(db()).pages, before + 500);
    writer->abort();
    // From the UI thread the pages go back in a worker.
    EXPECT_TRUE(pumpUntil([&] { return catalogueSpaceUse(db()).freePages == 0; }));
    // Allows a few pages more than before, since the file need not return to exactly its earlier
    // size.
    EXPECT_LE(catalogueSpaceUse(db()).pages, before + 16);
}

} // namespace

// A file of an earlier version cannot give pages back until the repair rebuilds it once; its
// catalogues stay as they were.
class EarlierFile : public telvora::test::TempDirTest {};

// Uses the plain folder fixture, because the old file has to exist before the store is opened on
// it.
TEST_F(EarlierFile, IsRebuiltOnceToGiveFreePagesBack)
{
    const QString folder = path("catalogue");
    QDir().mkpath(folder);
    {
        // The block closes this connection before the store opens the same file.
        DbConnection old(QDir(folder).filePath("catalogue.db"));
        old.exec("PRAGMA auto_vacuum = NONE; PRAGMA journal_mode = WAL; CREATE TABLE earlier (x)");
    }
    openCatalogueDatabase(folder);
    DbConnection &db = *catalogueStore().uiConnection();
    EXPECT_FALSE(catalogueSpaceUse(db).incremental);
    writeCatalogueItems(CatalogueTarget::forChannels("100"), channelRecords(3000, "one"));
    writeCatalogueItems(CatalogueTarget::forChannels("100"), channelRecords(3000, "two"));
    // The third import thins away generation 1 with its 3000 rows. Their pages stay in the file as
    // free ones, since this file cannot shrink yet.
    writeCatalogueItems(CatalogueTarget::forChannels("100"), channelRecords(50, "three"));
    EXPECT_GT(catalogueSpaceUse(db).freePages, 100);

    // Rebuilds the file, after which it has the setting and no free pages.
    runTask(repairFreePageReturn());
    const CatalogueSpaceUse use = catalogueSpaceUse(db);
    EXPECT_TRUE(use.incremental);
    EXPECT_EQ(use.freePages, 0);
    EXPECT_EQ(db.queryInteger("SELECT count FROM catalogues WHERE playlist = '100' AND kind = 'channels'"), 50);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM channels WHERE gen = 3"), 50);
    // The full-text rows have to survive the rebuild as well, not just the table of channels.
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM channels_fts WHERE name LIKE '%three%'"), 50);
    // This fixture has no TearDown for the store, so the test closes it itself. It comes last
    // because db refers to the connection inside the store.
    catalogueStore().reset();
}
