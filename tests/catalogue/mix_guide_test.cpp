/*
 * These tests write source catalogues for playlists 100 and 200, merge them into the playlist
 * named mix, and read the stored rows back with plain SQL. The merge records a signature of its
 * sources as the origin, and that text decides whether a later merge has work to do. Guides take a
 * separate path: importGuide stores programmes in generations of their own, and the two programme
 * searches are then run against them. All time comes from the fixture's manual clock, so the
 * limits of what is on now can be tested to the millisecond.
 */
#include "base/clock.h"
#include "base/workers.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/guide_store.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/programme_search.h"
#include "catalogue/schema.h"
#include "catalogue/writer.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

std::vector<CatalogueRecord> channels(int n, const QString &tag)
{
    std::vector<CatalogueRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back(std::make_shared<const Channel>(QStringLiteral("%1 %2").arg(tag).arg(i),
                                                          QStringLiteral("http://%1/%2").arg(tag).arg(i), std::nullopt,
                                                          QStringLiteral("Cat %1").arg(i % 3), std::nullopt,
                                                          QStringLiteral("%1.%2").arg(tag).arg(i)));
    return records;
}

std::vector<CatalogueRecord> films(const QStringList &ids)
{
    std::vector<CatalogueRecord> records;
    for (const QString &id : ids)
        records.push_back(std::make_shared<const Film>(id, QStringLiteral("Film ") + id, QStringLiteral("mkv")));
    return records;
}

// Both times are in microseconds, while the stored guide holds milliseconds.
ProgrammePtr programme(const QString &title, qint64 startMicros, qint64 stopMicros)
{
    return std::make_shared<const Programme>(title, startMicros, stopMicros);
}

// Opens a fresh store for each test, so generation numbers start from 1 and can be compared with
// fixed values.
class Mix : public telvora::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setAppClock(&clock);
        openCatalogueDatabase(path(QStringLiteral("catalogue")));
        ASSERT_NE(catalogueStore().uiConnection(), nullptr);
    }
    void TearDown() override
    {
        // The store goes first, while the database folder still exists. The clock is a member of
        // this fixture, so the global pointer to it must be cleared before the fixture is
        // destroyed.
        catalogueStore().reset();
        setAppClock(nullptr);
        TempDirTest::TearDown();
    }
    DbConnection &db() { return *catalogueStore().uiConnection(); }
    void write(CatalogueKindDb kind, const QString &playlist, const std::vector<CatalogueRecord> &records)
    {
        writeCatalogueItems(CatalogueTarget(kind, playlist), records);
    }
    std::optional<DbRow> mixRow(const QString &kind)
    {
        return db().queryOne(QStringLiteral("SELECT gen, count, origin FROM catalogues WHERE playlist = 'mix' AND kind = ?"),
                             {kind});
    }
    // A query without a value gives -1, so an expected count of 0 also proves that the row exists.
    qint64 integer(const QString &sql, const std::vector<DbValue> &args = {})
    {
        return db().queryInteger(sql, args).value_or(-1);
    }

    // A whole number of milliseconds, so turning the current time into milliseconds loses nothing.
    ManualClock clock{1'700'000'000'000'000};
    const QStringList ids{QStringLiteral("100"), QStringLiteral("200")};
};

} // namespace

TEST_F(Mix, ChannelsAreCopiedInSignatureOrder)
{
    // Three writes bring playlist 100 to generation 3 while 200 stays at 1. The signature lists
    // playlist and generation in the order of ids, hence "100:3,200:1", and only the latest 12
    // channels of playlist 100 may be merged.
    for (int i = 0; i < 3; ++i)
        write(CatalogueKindDb::channels, QStringLiteral("100"), channels(12, QStringLiteral("a")));
    write(CatalogueKindDb::channels, QStringLiteral("200"), channels(8, QStringLiteral("b")));
    EXPECT_EQ(mixSignature(db(), CatalogueKindDb::channels, ids), QStringLiteral("100:3,200:1"));
    // Nothing has been merged yet, so there is no stored origin that could equal the signature.
    EXPECT_FALSE(isMixCatalogueCurrent(CatalogueKindDb::channels, ids));

    runTask(rebuildMixCatalogue(CatalogueKindDb::channels, ids));
    EXPECT_TRUE(isMixCatalogueCurrent(CatalogueKindDb::channels, ids));
    const std::optional<DbRow> row = mixRow(QStringLiteral("channels"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->integer(QStringLiteral("gen")), 1);
    EXPECT_EQ(row->integer(QStringLiteral("count")), 20);
    EXPECT_EQ(row->optText(QStringLiteral("origin")), QStringLiteral("100:3,200:1"));

    const std::vector<DbRow> rows = db().query(
        QStringLiteral("SELECT pos, url, source, epg_channel_id FROM channels WHERE playlist = 'mix' ORDER BY pos"));
    // The loop below indexes 20 rows, so a different count has to end the test here.
    ASSERT_EQ(rows.size(), 20u);
    for (int pos = 0; pos < 20; ++pos) {
        const bool first = pos < 12;
        const int i = first ? pos : pos - 12;
        const QString tag = first ? QStringLiteral("a") : QStringLiteral("b");
        EXPECT_EQ(rows[size_t(pos)].integer(QStringLiteral("pos")), pos);
        EXPECT_EQ(rows[size_t(pos)].text(QStringLiteral("url")), QStringLiteral("http://%1/%2").arg(tag).arg(i));
        EXPECT_EQ(rows[size_t(pos)].text(QStringLiteral("source")), first ? QStringLiteral("100") : QStringLiteral("200"));
        EXPECT_EQ(rows[size_t(pos)].text(QStringLiteral("epg_channel_id")), QStringLiteral("%1.%2").arg(tag).arg(i));
    }
    // The merged catalogue has its own search range and counts, like any other.
    EXPECT_EQ(integer(QStringLiteral("SELECT count FROM fts_ranges WHERE playlist = 'mix' AND gen = 1")), 20);
    EXPECT_EQ(integer(QStringLiteral("SELECT sum(count) FROM category_counts WHERE playlist = 'mix' AND gen = 1")), 20);
}

TEST_F(Mix, FilmIdsNameTheirPlaylistAndAnUnchangedSignatureWritesNothing)
{
    write(CatalogueKindDb::movies, QStringLiteral("100"), films({QStringLiteral("7")}));
    write(CatalogueKindDb::movies, QStringLiteral("200"), films({QStringLiteral("42"), QStringLiteral("43")}));
    runTask(rebuildMixCatalogue(CatalogueKindDb::movies, ids));
    const std::vector<DbRow> rows =
        db().query(QStringLiteral("SELECT id, source, extension FROM movies WHERE playlist = 'mix' ORDER BY pos"));
    ASSERT_EQ(rows.size(), 3u);
    // The source playlist and "~" are put before the id, so equal ids in two playlists stay
    // distinct in the merged catalogue.
    EXPECT_EQ(rows[0].text(QStringLiteral("id")), QStringLiteral("100~7"));
    EXPECT_EQ(rows[1].text(QStringLiteral("id")), QStringLiteral("200~42"));
    EXPECT_EQ(rows[1].text(QStringLiteral("source")), QStringLiteral("200"));
    EXPECT_EQ(rows[2].text(QStringLiteral("extension")), QStringLiteral("mkv"));

    // Same sources: no write at all, also when merged directly.
    const qint64 changes = integer(QStringLiteral("SELECT total_changes()"));
    runTask(rebuildMixCatalogue(CatalogueKindDb::movies, ids));
    // total_changes() counts per connection. The direct merge therefore gets a connection of its
    // own whose count must stay 0, while the unchanged generation below shows that the rebuild
    // before it stored nothing either.
    auto connection = openCatalogueConnection(catalogueStore().databasePath(), kWriterCacheKiB);
    EXPECT_FALSE(mergeMixCatalogue(*connection, CatalogueKindDb::movies, ids));
    EXPECT_EQ(connection->totalChanges(), 0);
    EXPECT_EQ(integer(QStringLiteral("SELECT total_changes()")), changes);
    EXPECT_EQ(mixRow(QStringLiteral("movies"))->integer(QStringLiteral("gen")), 1);

    // Another order is another signature.
    const QStringList reversed{QStringLiteral("200"), QStringLiteral("100")};
    EXPECT_FALSE(isMixCatalogueCurrent(CatalogueKindDb::movies, reversed));
    runTask(rebuildMixCatalogue(CatalogueKindDb::movies, reversed));
    EXPECT_EQ(mixRow(QStringLiteral("movies"))->integer(QStringLiteral("gen")), 2);
    // With playlist 200 in front, its first film takes position 0 of the new generation.
    EXPECT_EQ(db().queryOne(QStringLiteral("SELECT id FROM movies WHERE playlist = 'mix' AND gen = 2 AND pos = 0"))
                  ->text(QStringLiteral("id")),
              QStringLiteral("200~42"));
    // A source refresh changes it too; the generation before stays for open lists.
    write(CatalogueKindDb::movies, QStringLiteral("100"), films({QStringLiteral("8")}));
    runTask(rebuildMixCatalogue(CatalogueKindDb::movies, reversed));
    // Playlist 100 has been written twice and 200 once, so the origin becomes "200:1,100:2". This
    // third merge makes generation 3 and removes generation 1.
    EXPECT_EQ(mixRow(QStringLiteral("movies"))->optText(QStringLiteral("origin")), QStringLiteral("200:1,100:2"));
    EXPECT_EQ(integer(QStringLiteral("SELECT min(gen) FROM movies WHERE playlist = 'mix'")), 2);
    EXPECT_EQ(integer(QStringLiteral("SELECT max(gen) FROM movies WHERE playlist = 'mix'")), 3);
}

TEST_F(Mix, NoSourceGivesAnEmptyGenerationWithAnEmptyOrigin)
{
    write(CatalogueKindDb::channels, QStringLiteral("100"), channels(2, QStringLiteral("a")));
    // Only channels were written, so no source has a series catalogue and the signature has no
    // entries.
    EXPECT_EQ(mixSignature(db(), CatalogueKindDb::series, ids), QString());
    runTask(rebuildMixCatalogue(CatalogueKindDb::series, ids));
    const std::optional<DbRow> row = mixRow(QStringLiteral("series"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->integer(QStringLiteral("count")), 0);
    // The origin has to be present and empty: an absent one would be an empty optional and would
    // not equal a QString. That is how a merge of nothing differs from no merge at all, and why
    // the next check can call it current.
    EXPECT_EQ(row->optText(QStringLiteral("origin")), QString());
    EXPECT_TRUE(isMixCatalogueCurrent(CatalogueKindDb::series, ids));
    EXPECT_EQ(integer(QStringLiteral("SELECT count FROM fts_ranges WHERE playlist = 'mix' AND kind = 'series'")), 0);
}

TEST_F(Mix, TwoRebuildsTogetherMakeOneGeneration)
{
    write(CatalogueKindDb::channels, QStringLiteral("100"), channels(300, QStringLiteral("a")));
    write(CatalogueKindDb::channels, QStringLiteral("200"), channels(300, QStringLiteral("b")));
    const QString dbPath = catalogueStore().databasePath();
    // Each worker opens its own connection, so the two merges compete through the database and not
    // through a shared handle. The lambda reads ids through this, so both futures must finish
    // before the test ends.
    auto merge = [dbPath, this] {
        auto connection = openCatalogueConnection(dbPath, kWriterCacheKiB);
        return mergeMixCatalogue(*connection, CatalogueKindDb::channels, ids);
    };
    QFuture<bool> first = runInWorker(merge);
    QFuture<bool> second = runInWorker(merge);
    first.waitForFinished();
    second.waitForFinished();
    // Unequal results mean that exactly one merge wrote and the other found its work already done.
    // With generation 1 and 600 rows, this rules out both a second generation and doubled rows.
    EXPECT_NE(first.result(), second.result());
    EXPECT_EQ(mixRow(QStringLiteral("channels"))->integer(QStringLiteral("gen")), 1);
    EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM channels WHERE playlist = 'mix'")), 600);

    // Through the public entry as well: two loads asking at once.
    write(CatalogueKindDb::channels, QStringLiteral("200"), channels(5, QStringLiteral("c")));
    // A QCoro task starts running when it is called, so both rebuilds are under way before either
    // is waited for. The new sources hold 300 and 5 channels, which gives 305 in a single new
    // generation.
    QCoro::Task<> a = rebuildMixCatalogue(CatalogueKindDb::channels, ids);
    QCoro::Task<> b = rebuildMixCatalogue(CatalogueKindDb::channels, ids);
    runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(mixRow(QStringLiteral("channels"))->integer(QStringLiteral("gen")), 2);
    EXPECT_EQ(mixRow(QStringLiteral("channels"))->integer(QStringLiteral("count")), 305);
}

TEST_F(Mix, TheGuideIsNotMerged)
{
    auto connection = openCatalogueConnection(catalogueStore().databasePath(), kWriterCacheKiB);
    try {
        // The connection is passed in by the caller, so a refused merge must not leave a
        // transaction open on it; the check after the catch covers that.
        mergeMixCatalogue(*connection, CatalogueKindDb::guide, ids);
        FAIL() << "no failure";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A guide is not merged."));
    }
    EXPECT_FALSE(connection->inTransaction());
}

TEST_F(Mix, GuideImportsAdvanceTheGenerationAlsoWhenEmpty)
{
    const CatalogueTarget guide(CatalogueKindDb::guide, QStringLiteral("100"));
    // An import without programmes still counts as one: the catalogue row appears with generation
    // 1 and count 0.
    EXPECT_EQ(importGuide(guide, {}), 0);
    EXPECT_EQ(integer(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '100' AND kind = 'guide'")), 1);
    EXPECT_EQ(integer(QStringLiteral("SELECT count FROM catalogues WHERE playlist = '100' AND kind = 'guide'")), 0);

    const ProgrammesByChannel programmes{
        {QStringLiteral("ch1"), {programme(QStringLiteral("Évening News"), -1500, 3'600'000'001)}},
        {QStringLiteral("ch2"), {programme(QStringLiteral("Film"), 0, 1000), programme(QStringLiteral("Late"), 1000, 2000)}},
    };
    // The result counts programmes, not channels: one for ch1 and two for ch2. The first one's
    // start of -1500 microseconds must become -2 milliseconds, where plain integer division would
    // give -1.
    EXPECT_EQ(importGuide(guide, programmes), 3);
    EXPECT_EQ(integer(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '100' AND kind = 'guide'")), 2);
    const std::optional<DbRow> row = db().queryOne(
        QStringLiteral("SELECT gen, channel, start, stop, title, title_lower FROM programs WHERE title = 'Évening News'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->integer(QStringLiteral("gen")), 2);
    EXPECT_EQ(row->integer(QStringLiteral("start")), -2); // floored
    EXPECT_EQ(row->integer(QStringLiteral("stop")), 3'600'000);
    // SQLite's built-in lower() changes ASCII letters only, so the small "é" shows that the title
    // was lowered with Unicode rules.
    EXPECT_EQ(row->text(QStringLiteral("title_lower")), QStringLiteral("évening news"));

    // The third import drops generation 1 and keeps 2 for readers of the previous guide.
    EXPECT_EQ(importGuide(guide, {{QStringLiteral("ch1"), {programme(QStringLiteral("X"), 0, 1)}}}), 1);
    EXPECT_EQ(integer(QStringLiteral("SELECT min(gen) FROM programs")), 2);
    EXPECT_EQ(integer(QStringLiteral("SELECT max(gen) FROM programs")), 3);

    // A failed import leaves the current guide as it was.
    db().exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON programs WHEN NEW.title = 'boom' "
                             "BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    // "Y" is accepted before the trigger aborts on "boom", so the import has to take back a row it
    // already inserted. The 4 rows left are three of generation 2 and one of generation 3.
    EXPECT_THROW(importGuide(guide, {{QStringLiteral("ch1"), {programme(QStringLiteral("Y"), 0, 1),
                                                              programme(QStringLiteral("boom"), 1, 2)}}}),
                 DatabaseError);
    EXPECT_EQ(integer(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '100' AND kind = 'guide'")), 3);
    EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM programs")), 4);
}

// The file's page limit stands for a full disk, as for the channel writer: the guide fails with
// the same text, the guide stored before stays current, the log is emptied, and the next guide
// that fits is stored.
TEST_F(Mix, AGuideTheDiskCannotHoldFailsWithItsTextAndTheNextThatFitsIsStored)
{
    // The 200 filler characters make each programme large enough to fill pages quickly, and each
    // one lasts a minute and starts where the one before stops. The tag is also the channel key,
    // so the rows of each import can be counted separately.
    const auto programmes = [](int n, const QString &tag) {
        std::vector<ProgrammePtr> list;
        for (int i = 0; i < n; ++i)
            list.push_back(programme(tag + QStringLiteral(" programme %1 ").arg(i) + QString(200, QLatin1Char('x')),
                                     qint64(i) * 60'000'000, qint64(i + 1) * 60'000'000));
        return ProgrammesByChannel{{tag, list}};
    };
    CatalogueTarget guide(CatalogueKindDb::guide, QStringLiteral("100"));
    ASSERT_EQ(importGuide(guide, programmes(100, QStringLiteral("kept"))), 100);
    // The limit applies to the whole file, so it is set from the present page count plus 150. At
    // SQLite's default page size that leaves 614,400 bytes, while the 20,000 titles alone need
    // over 4,000,000.
    guide.maxPages = int(integer(QStringLiteral("PRAGMA page_count"))) + 150;
    try {
        importGuide(guide, programmes(20'000, QStringLiteral("huge")));
        FAIL() << "the guide fitted";
    } catch (const CatalogueDiskFullError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Not enough disk space to save the catalogue."));
    }
    EXPECT_EQ(integer(QStringLiteral("SELECT count FROM catalogues WHERE playlist = '100' AND kind = 'guide'")), 100);
    EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM programs WHERE channel = 'kept'")), 100);
    EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM programs WHERE channel = 'huge'")), 0);
    // QFileInfo also reports size 0 for a file that does not exist, so an emptied log and a
    // removed one both pass.
    EXPECT_EQ(QFileInfo(guide.dbPath + QStringLiteral("-wal")).size(), 0);
    // The same target is used again with its page limit still set, so this guide must fit within
    // the room that stopped the huge one.
    EXPECT_EQ(importGuide(guide, programmes(300, QStringLiteral("fits"))), 300);
    EXPECT_EQ(integer(QStringLiteral("SELECT count FROM catalogues WHERE playlist = '100' AND kind = 'guide'")), 300);
}

TEST_F(Mix, ProgrammeSearchStatementsFindWhatIsOnNow)
{
    write(CatalogueKindDb::channels, QStringLiteral("100"), channels(4, QStringLiteral("a")));
    // Every programme below is placed relative to this one reading, so the edges are exact: a stop
    // equal to now is already over. The next one starts 1000 microseconds later because anything
    // less would floor to the same millisecond as now.
    const qint64 now = clock.nowMicros();
    const qint64 hour = 3'600'000'000;
    const CatalogueTarget guide(CatalogueKindDb::guide, QStringLiteral("100"));
    importGuide(guide, {
                           // a.1: two matches on now; the earlier start wins.
                           {QStringLiteral("a.1"),
                            {programme(QStringLiteral("Morning NEWS"), now - 3 * hour, now + hour),
                             programme(QStringLiteral("News flash"), now - hour, now + hour)}},
                           // a.0: started exactly 12 hours ago: does not count.
                           {QStringLiteral("a.0"), {programme(QStringLiteral("Long news"), now - 12 * hour, now + hour)}},
                           // a.2: over already, and one not started yet.
                           {QStringLiteral("a.2"),
                            {programme(QStringLiteral("Old news"), now - 2 * hour, now),
                             programme(QStringLiteral("Next news"), now + 1000, now + hour)}},
                           // a.3: on now, other title.
                           {QStringLiteral("a.3"), {programme(QStringLiteral("Sport"), now - hour, now + hour)}},
                       });
    const qint64 nowMs = floorMicrosToMillis(now);
    const qint64 gen = integer(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '100' AND kind = 'channels'"));
    // The caller supplies the condition that selects the list, written against the alias c,
    // together with its values. The search text is lower case and still has to find "Morning
    // NEWS".
    const CatalogueQuery onList = programmeSearchOnList(QStringLiteral("c.playlist = ? AND c.gen = ?"),
                                                        {QStringLiteral("100"), gen}, QStringLiteral("news"), nowMs);
    const std::vector<DbRow> rows = db().query(onList.sql, onList.params);
    // Only a.1 qualifies, and it gives one row although two of its programmes match: this search
    // returns a channel once, with the programme that started first.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(QStringLiteral("url")), QStringLiteral("http://a/1"));
    EXPECT_EQ(rows[0].text(QStringLiteral("source")), QStringLiteral("100"));
    EXPECT_EQ(rows[0].text(QStringLiteral("title")), QStringLiteral("Morning NEWS"));
    EXPECT_EQ(rows[0].integer(QStringLiteral("start")), floorMicrosToMillis(now - 3 * hour));
    // The last bound value is 100, the number of rows at which the expected list in the next test
    // also stops.
    EXPECT_EQ(onList.params.back(), DbValue(qint64(100)));

    const qint64 guideGen = integer(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '100' AND kind = 'guide'"));
    // Playlist 200 has no guide, so its pair adds a second branch to the condition but no rows.
    // Unlike the search on a list, this one returns both matches of a.1 and leaves the choice to
    // whoever reads the rows.
    const CatalogueQuery inGuides = programmeSearchInGuides(
        {{QStringLiteral("100"), guideGen}, {QStringLiteral("200"), 9}}, QStringLiteral("news"), nowMs);
    EXPECT_TRUE(inGuides.sql.contains(QLatin1String("((playlist = ? AND gen = ?) OR (playlist = ? AND gen = ?))")));
    const std::vector<DbRow> programmes = db().query(inGuides.sql, inGuides.params);
    ASSERT_EQ(programmes.size(), 2u);
    // Latest start first, so that a mapper keeping the last row per channel keeps the earliest.
    EXPECT_EQ(programmes[0].text(QStringLiteral("title")), QStringLiteral("News flash"));
    EXPECT_EQ(programmes[1].text(QStringLiteral("title")), QStringLiteral("Morning NEWS"));
    EXPECT_EQ(programmes[1].text(QStringLiteral("channel")), QStringLiteral("a.1"));
}

TEST_F(Mix, ProgrammeSearchOnListTakesTheFirstMatchesInListOrderWhereverTheHeadEnds)
{
    // 150 channels: every fourth one shows another title; channel 7 has two matches on now.
    write(CatalogueKindDb::channels, QStringLiteral("100"), channels(150, QStringLiteral("a")));
    const qint64 now = clock.nowMicros();
    const qint64 hour = 3'600'000'000;
    ProgrammesByChannel guide;
    for (int i = 0; i < 150; ++i) {
        std::vector<ProgrammePtr> programmes{
            programme(i % 4 == 1 ? QStringLiteral("Sport") : QStringLiteral("News %1").arg(i), now - hour, now + hour)};
        // The earlier programme is added after the later one, so it can only win by its start time
        // and not by the order of insertion.
        if (i == 7)
            programmes.push_back(programme(QStringLiteral("Early news"), now - 2 * hour, now + hour));
        guide.emplace_back(QStringLiteral("a.%1").arg(i), std::move(programmes));
    }
    importGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("100")), guide);
    const qint64 gen = integer(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '100' AND kind = 'channels'"));

    // Three of every four channels match, 112 in all, so the list is cut at 100. Channels 0 to 131
    // give 99 matches and channel 132 the hundredth, which means a head of 133 ends exactly where
    // the result is full, while a head of 3 holds just two matches.
    QStringList expected;
    for (int i = 0; i < 150 && expected.size() < 100; ++i) {
        if (i % 4 != 1)
            expected << QStringLiteral("http://a/%1").arg(i);
    }
    // The head holds none, a few, the first page and more, and all of the list.
    for (const qint64 head : {qint64(0), qint64(3), qint64(60), qint64(133), qint64(10'000)}) {
        // The head may change how the matches are found but not which ones or their order, so each
        // size is held to the same expected list. The trace names the size that failed.
        SCOPED_TRACE(head);
        const CatalogueQuery onList =
            programmeSearchOnList(QStringLiteral("c.playlist = ? AND c.gen = ?"), {QStringLiteral("100"), gen},
                                  QStringLiteral("news"), floorMicrosToMillis(now), head);
        QStringList urls;
        QString titleOf7;
        for (const DbRow &row : db().query(onList.sql, onList.params)) {
            urls << row.text(QStringLiteral("url"));
            // Channel 7 lies beyond a head of 3 and within a head of 60, so the rule that the
            // earlier start wins is checked on both sides of the head's end. If the channel were
            // missing, the title would stay empty and the comparison would fail.
            if (urls.back() == QLatin1String("http://a/7"))
                titleOf7 = row.text(QStringLiteral("title"));
        }
        EXPECT_EQ(urls, expected);
        EXPECT_EQ(titleOf7, QStringLiteral("Early news"));
    }
}
