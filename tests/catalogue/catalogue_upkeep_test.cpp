/*
 * Tests the work done on stored catalogues around normal reading: the start-up, the purge of
 * orphaned playlists, deletion, the import of legacy JSON files and the repair of search data and
 * indexes. The tests put data or files into a real database folder below the test's root, run an
 * operation and check which rows and files are left. Operations that give a QFuture go through
 * waitFor(), coroutines through runTask(). Where the start-up is to open the database itself, the
 * store is reset first, so that only what is on disk carries over.
 */
#include "base/clock.h"
#include "base/preferences.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/catalogue_upkeep.h"
#include "catalogue/guide_store.h"
#include "catalogue/reader.h"
#include "catalogue/schema.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"
#include "support/async.h"
#include "support/stores.h"

#include <QDir>
#include <QFile>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;

namespace {

// Makes n records with categories alternating between two: channels(3) gives "c 0", "c 1" and "c
// 2" in Cat 0, Cat 1 and Cat 0. Names and addresses are unique within a tag.
std::vector<CatalogueRecord> channels(int n, const QString &tag = QStringLiteral("c"))
{
    std::vector<CatalogueRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back(std::make_shared<const Channel>(QStringLiteral("%1 %2").arg(tag).arg(i),
                                                          QStringLiteral("http://h/%1/%2").arg(tag).arg(i), std::nullopt,
                                                          QStringLiteral("Cat %1").arg(i % 2)));
    return records;
}

// Polls the future through pumpUntil() before calling waitForFinished(), so that the latter does
// not block. On a timeout ASSERT_TRUE leaves only this helper; the calling test goes on.
void waitFor(QFuture<void> future)
{
    ASSERT_TRUE(pumpUntil([&] { return future.isFinished(); }));
    future.waitForFinished(); // rethrows a failure
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The start-up's delegate with answers set beforehand; records its calls.
struct FakeStartup final : CatalogueStartupDelegate {
    std::optional<QStringList> known;
    std::optional<QString> active;
    // Calls in the order they came. The tests compare the whole list, so an extra, absent or
    // swapped call fails.
    QStringList calls;

    void clearControlledCategories() override { calls << QStringLiteral("clear"); }
    std::optional<QStringList> knownCatalogueKeys() override
    {
        calls << QStringLiteral("known");
        return known;
    }
    std::optional<QString> activeCatalogueKey() override
    {
        calls << QStringLiteral("active");
        return active;
    }
    QCoro::Task<> openChannelList(QString key) override
    {
        // The list is opened on the database the start-up has just opened.
        calls << QStringLiteral("open %1%2").arg(key, catalogueStore().uiConnection() ? QString() : QStringLiteral(" (no database)"));
        co_return;
    }
};

class Storage : public telvora::test::StoresTest {
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        // Keeps the tests out of the real application folder: if the path is not below the test's
        // root, the test body does not run.
        ASSERT_TRUE(applicationSupportDir().startsWith(root()));
    }
    void TearDown() override
    {
        // The store and the reader are reached through free functions and outlive a single test,
        // so both are put back here: first the reader, then the store, and the base fixture last.
        stopCatalogueReader();
        catalogueStore().reset();
        StoresTest::TearDown();
    }
    // The folder the start-up chooses, made beforehand so that files can be put there.
    QString folder()
    {
        const QString f = QDir(applicationSupportDir()).filePath(QStringLiteral("catalogue"));
        QDir().mkpath(f);
        return f;
    }
    void openStore()
    {
        catalogueFolderInit();
        openCatalogueDatabase(catalogueFolderPath());
    }
    // Needs an open database, as after openStore() or the start-up. Call it again after a reset
    // instead of keeping the reference.
    DbConnection &db() { return *catalogueStore().uiConnection(); }
    QStringList owners()
    {
        const QSet<QString> set = catalogueOwnersInDatabase();
        QStringList list(set.cbegin(), set.cend());
        list.sort();
        return list;
    }
    // Gives -1 when the query yields no value, so that an absent row cannot pass for a count of 0.
    qint64 count(const QString &sql, const std::vector<DbValue> &args = {})
    {
        return db().queryInteger(sql, args).value_or(-1);
    }
};

} // namespace

TEST_F(Storage, StartUpMovesCleansPurgesAndOpensTheActiveList)
{
    const QString dir = folder();
    for (const char *name : {"guide_1.xml", "fetch_2.tmp", "channels_3.json", "notes.txt"})
        writeFile(QDir(dir).filePath(QLatin1String(name)), "x");
    QDir(dir).mkdir(QStringLiteral("guide_folder"));

    // The text under movies_cache_123 becomes movies_123.json, and that under
    // playlist_channels_cache_mix becomes channels_mix.json. The two series entries give no file,
    // yet they are removed from the preferences too; only the last two entries are left.
    prefs.setString(QStringLiteral("movies_cache_123"), QStringLiteral("[{\"id\": \"1\", \"name\": \"A\"}]"));
    prefs.setString(QStringLiteral("playlist_channels_cache_mix"), QStringLiteral("[]"));
    prefs.setInt(QStringLiteral("series_cache_77"), 5);                          // not text: no file
    prefs.setString(QStringLiteral("series_cache_../../escape"), QStringLiteral("[]")); // not a file key
    prefs.setString(QStringLiteral("playlist_channels_cache"), QStringLiteral("kept")); // other key
    prefs.setString(QStringLiteral("language_code"), QStringLiteral("fr"));

    // Data of playlists 100 and 300 and of "mix" from an earlier run.
    openStore();
    writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), channels(3));
    writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("300")), channels(2));
    writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("mix")), {});
    catalogueStore().reset();

    replaceWithSingleEntry(catalogueListCaches().channels, QStringLiteral("100"), cachedChannelList(QStringLiteral("x")));
    FakeStartup startup;
    startup.known = QStringList{QStringLiteral("100"), QStringLiteral("200")};
    startup.active = QStringLiteral("100");
    runTask(openCatalogueStorage(startup));

    EXPECT_TRUE(catalogueListCaches().channels.empty());
    EXPECT_EQ(startup.calls, (QStringList{"clear", "known", "active", "open 100"}));
    EXPECT_EQ(catalogueFolderPath(), dir);
    ASSERT_NE(catalogueStore().uiConnection(), nullptr);

    QStringList files = QDir(dir).entryList(QDir::Files);
    // The database's own files are taken out of the comparison, since SQLite makes and removes the
    // -wal and -shm files as it needs them.
    files.removeAll(QStringLiteral("catalogue.db"));
    files.removeAll(QStringLiteral("catalogue.db-wal"));
    files.removeAll(QStringLiteral("catalogue.db-shm"));
    // The writers' lock file, made once the purge of dead writers' rows looks for them.
    files.removeAll(QStringLiteral("catalogue.db-writers"));
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("channels_3.json"), QStringLiteral("channels_mix.json"),
                                  QStringLiteral("movies_123.json"), QStringLiteral("notes.txt")}));
    EXPECT_TRUE(QDir(dir).exists(QStringLiteral("guide_folder")));
    QFile moved(QDir(dir).filePath(QStringLiteral("movies_123.json")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("[{\"id\": \"1\", \"name\": \"A\"}]"));
    EXPECT_EQ(moved.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    QStringList keys = prefs.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("language_code"), QStringLiteral("playlist_channels_cache")}));

    // The purge runs behind the start-up: 300 and "mix" go, 100 stays.
    ASSERT_TRUE(pumpUntil([&] { return owners() == QStringList{QStringLiteral("100")}; })) << owners().join(',').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM channels WHERE playlist = '300'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM channels WHERE playlist = '100'")), 3);
}

TEST_F(Storage, WithoutKnownKeysNothingIsPurged)
{
    // Unknown keys purge nothing; an empty list of known keys (no playlist stored) makes every
    // older key an orphan.
    struct Case {
        const char *name;
        std::optional<QStringList> known;
        QStringList owners;
    };
    const Case cases[] = {
        {"unknown", std::nullopt, {QStringLiteral("300")}},
        {"none stored", QStringList(), {}},
    };
    // Both rounds use the same folder, so the second starts with the data that the first has kept.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openStore();
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("300")), channels(2));
        catalogueStore().reset();
        FakeStartup startup;
        startup.known = c.known;
        runTask(openCatalogueStorage(startup));
        // Without an active key no list is opened.
        EXPECT_EQ(startup.calls, (QStringList{"clear", "known", "active"}));
        // Give a purge, if one were started, the time to run.
        waitFor(deletePlaylistCatalogues({}));
        // In the "unknown" case the owners are right from the beginning, so the check below would
        // pass at once. The condition here is never true, which uses up the full limit of 50
        // first.
        pumpUntil([] { return false; }, 50);
        EXPECT_TRUE(pumpUntil([&] { return owners() == c.owners; })) << owners().join(',').toStdString();
        catalogueStore().reset();
    }
}

// The bound is 500 and only 100 is listed as known. A listed key stays although its number is
// below the bound; an unlisted one below it goes. This spares a playlist added while a purge runs,
// which the list of known keys cannot contain yet.
TEST_F(Storage, PurgeSparesIdsNewerThanItsBound)
{
    openStore();
    for (const char *key : {"100", "250", "900", "abc"})
        writeCatalogueItems(CatalogueTarget::forChannels(QLatin1String(key)), channels(1));
    waitFor(purgeOrphanCatalogues({QStringLiteral("100")}, 500));
    // 250 is an orphan older than the bound; 900 was made after the purge began; "abc" counts as 0.
    EXPECT_EQ(owners(), (QStringList{QStringLiteral("100"), QStringLiteral("900")}));
}

// Deletes first the guide alone and then the rest of playlist 100. The first step may remove only
// the programs and the guide's row in catalogues; the second, called without kinds, has to clear
// the channels together with their search index, ranges, name blocks and category counts.
TEST_F(Storage, DeletingTheGuideTouchesNoSearchTable)
{
    openStore();
    writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), channels(4));
    ProgrammesByChannel guide{{QStringLiteral("ch1"), {std::make_shared<const Programme>(QStringLiteral("News"), 0, 10)}}};
    importGuide(CatalogueTarget(CatalogueKindDb::guide, QStringLiteral("100")), guide);
    const qint64 ftsBefore = count(QStringLiteral("SELECT count(*) FROM channels_fts"));

    waitFor(deletePlaylistCatalogue(QStringLiteral("100"), {CatalogueKindDb::guide}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM programs")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM catalogues WHERE kind = 'guide'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM channels_fts")), ftsBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM catalogues WHERE kind = 'channels'")), 1);

    waitFor(deletePlaylistCatalogue(QStringLiteral("100")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM channels_fts")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM fts_ranges")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM search_blocks")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM category_counts")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM channels")), 0);
    EXPECT_TRUE(owners().isEmpty());
}

// waitFor() would rethrow a failure of the future, so reaching the ROLLBACK shows that the
// deletion ended normally although it could not get the lock. Playlist 100 then still owns its
// data.
TEST_F(Storage, DeletionSwallowsADatabaseError)
{
    openStore();
    writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), channels(2));
    // The UI connection holds the write lock, so the deletion's BEGIN IMMEDIATE times out.
    catalogueTimeouts().workerBusyMs = 50;
    db().exec(QStringLiteral("BEGIN IMMEDIATE"));
    waitFor(deletePlaylistCatalogue(QStringLiteral("100")));
    db().exec(QStringLiteral("ROLLBACK"));
    catalogueTimeouts().workerBusyMs = 30000;
    EXPECT_EQ(owners(), QStringList{QStringLiteral("100")});
}

// A readable list is stored and its file deleted; an empty one still leaves a catalogue row, with
// count 0. One bad element rejects the whole list: the valid channel beside the number 5 is not
// stored either. Invalid UTF-8 is the only case here in which the file stays.
TEST_F(Storage, LegacyFilesAreImportedOrKeptByTheirContent)
{
    openStore();
    struct Case {
        const char *name;
        QByteArray bytes;
        bool deleted;
        qint64 rows; // -1: no catalogue row
    };
    const Case cases[] = {
        {"list of channels", R"([{"name":"A","url":"u1"},{"name":"B","url":"u2","groupTitle":"News"}])", true, 2},
        {"empty list", "[]", true, 0},
        {"an object", R"({"name":"A","url":"u1"})", true, -1},
        {"not JSON", "nope", true, -1},
        {"a number in the list", R"([{"name":"A","url":"u1"}, 5])", true, -1},
        {"a number as name", R"([{"name":5,"url":"u1"}])", true, -1},
        {"invalid UTF-8", "[{\"name\":\"\xff\xfe\",\"url\":\"u1\"}]", false, -1},
    };
    // Each case gets an id of its own (100, 101, ...), because a playlist that already has a
    // catalogue row is not imported again.
    int key = 100;
    for (const Case &c : cases) {
        const QString id = QString::number(key++);
        const QString file = legacyCatalogueFilePath(QStringLiteral("channels_") + id);
        writeFile(file, c.bytes);
        waitFor(importLegacyCatalogueOnce(CatalogueKindDb::channels, QStringLiteral("channels_"), id));
        EXPECT_EQ(!QFile::exists(file), c.deleted) << c.name;
        EXPECT_EQ(db().queryInteger(QStringLiteral("SELECT count FROM catalogues WHERE playlist = ? AND kind = 'channels'"),
                                    {id})
                      .value_or(-1),
                  c.rows)
            << c.name;
    }
}

TEST_F(Storage, LegacyImportRunsOnceAndOnlyWithoutACatalogue)
{
    openStore();
    // Large enough for the worker path.
    QByteArray list = "[";
    for (int i = 0; i < 6000; ++i)
        list += (i ? "," : "") + QStringLiteral(R"({"id":"%1","name":"Film number %1 with a long name"})").arg(i).toUtf8();
    list += "]";
    ASSERT_GE(list.size(), kLegacyImportWorkerBytes);
    const QString file = legacyCatalogueFilePath(QStringLiteral("movies_42"));
    writeFile(file, list);
    // The second call is made before the first is waited for. Both futures must end, but
    // generation 1 with 6000 rows shows that the list was written once.
    QFuture<void> first = importLegacyCatalogueOnce(CatalogueKindDb::movies, QStringLiteral("movies_"), QStringLiteral("42"));
    QFuture<void> second = importLegacyCatalogueOnce(CatalogueKindDb::movies, QStringLiteral("movies_"), QStringLiteral("42"));
    waitFor(first);
    waitFor(second);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(count(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '42' AND kind = 'movies'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM movies WHERE playlist = '42'")), 6000);

    // With a catalogue row the file is not even looked at.
    writeFile(file, "[]");
    waitFor(importLegacyCatalogueOnce(CatalogueKindDb::movies, QStringLiteral("movies_"), QStringLiteral("42")));
    // An import would have deleted this file, as it does with an empty list for a playlist without
    // a catalogue.
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(count(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = '42' AND kind = 'movies'")), 1);

    // A key that is no playlist id names no file.
    waitFor(importLegacyCatalogueOnce(CatalogueKindDb::movies, QStringLiteral("movies_"), QStringLiteral("../42")));
    EXPECT_THROW(legacyCatalogueFilePath(QStringLiteral("../movies_42")), ArgumentError);
    EXPECT_THROW(legacyCatalogueFilePath(QStringLiteral("a/b")), ArgumentError);
}

// Damages stored catalogues with plain SQL and lets one startupMaintenance() mend them: the
// channels' search rows, ranges and name blocks are gone, a browse index is missing, and an index
// that does not belong to the schema is present. The range has to come back under generation 1, so
// the repair works on the stored rows and writes no new generation.
TEST_F(Storage, RepairsRebuildAMissingSearchRangeAndTheBrowseIndexes)
{
    openStore();
    writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("100")), channels(5));
    writeCatalogueItems(CatalogueTarget(CatalogueKindDb::series, QStringLiteral("100")), {});
    // Channels stored before the name blocks existed: their range stays, their blocks are built.
    writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("200")), channels(3));
    db().exec(QStringLiteral("DELETE FROM search_blocks"));
    db().exec(QStringLiteral("DELETE FROM fts_ranges WHERE kind = 'channels'; DELETE FROM channels_fts;"
                             "DROP INDEX series_by_date_category; CREATE INDEX channels_by_name ON channels "
                             "(playlist, gen, name_lower)"));
    runTask(startupMaintenance());

    EXPECT_EQ(count(QStringLiteral("SELECT count FROM fts_ranges WHERE playlist = '100' AND kind = 'channels' AND gen = 1")),
              5);
    // Only playlist 100 has a channel "c 3"; playlist 200 stops at "c 2".
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM channels_fts WHERE name LIKE '%c 3%'")), 1);
    // Each row takes 8 bytes in positions, so 5 channels make 40 bytes over all blocks, and 40 / 8
    // gives 5.
    EXPECT_EQ(count(QStringLiteral("SELECT sum(length(positions)) / 8 FROM search_blocks WHERE playlist = '100'")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT sum(length(positions)) / 8 FROM search_blocks WHERE playlist = '200'")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'series_by_date_category'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'channels_by_name'")), 0);
    // Nothing left to repair: a second run changes nothing.
    const qint64 changes = count(QStringLiteral("SELECT total_changes()"));
    runTask(startupMaintenance());
    EXPECT_EQ(count(QStringLiteral("SELECT total_changes()")), changes);
}
