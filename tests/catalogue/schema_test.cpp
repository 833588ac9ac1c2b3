/*
 * Checks what opening a catalogue file does to it: a new file gets the current tables and
 * settings, an older one is migrated, one at the current version or above keeps its schema, and a
 * failed migration leaves no trace. The first tests call openCatalogueConnection, which reports
 * failure by throwing. The later ones go through openCatalogueDatabase and the shared store, where
 * a damaged file is replaced by an empty catalogue but a locked one is left as it is. A plain
 * DbConnection is used where migrating the file would spoil the check.
 */
#include "catalogue/catalogue_store.h"
#include "catalogue/schema.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace telvora;

namespace {

using Objects = std::set<std::pair<std::string, std::string>>;  // (type, name)

// Tables, virtual tables and indexes, without FTS5's shadow tables and SQLite's own objects.
Objects schemaObjects(DbConnection &db)
{
    // SQLite lists FTS5's helper tables with the type shadow, so keeping table and virtual drops
    // them without naming them.
    Objects objects;
    for (const DbRow &row : db.query("SELECT type, name FROM pragma_table_list WHERE schema = 'main'")) {
        const QString type = row.text("type");
        const QString name = row.text("name");
        if ((type == "table" || type == "virtual") && !name.startsWith("sqlite_"))
            objects.insert({type.toStdString(), name.toStdString()});
    }
    // Indexes that SQLite makes for a primary key or unique constraint have no sql text, so this
    // condition leaves them out.
    for (const DbRow &row : db.query("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
        objects.insert({"index", row.text("name").toStdString()});
    return objects;
}

QStringList columnsOf(DbConnection &db, const QString &table)
{
    QStringList names;
    for (const DbRow &row : db.query("PRAGMA table_info(" + table + ")"))
        names.append(row.text("name"));
    return names;
}

// SQLite raises this counter whenever the schema changes, so equal values before and after an open
// show that no schema statement took effect. -1 stands for no answer.
qint64 schemaVersion(DbConnection &db)
{
    return db.queryInteger("PRAGMA schema_version").value_or(-1);
}

// A file as the version-2 program left it, written independently of the migration code.
void writeVersion2File(const QString &path)
{
    // A plain connection runs no migration, so the file stays at user_version 2 until a test opens
    // it with openCatalogueConnection.
    DbConnection db(path);
    db.exec(R"(
        CREATE TABLE catalogues (playlist TEXT NOT NULL, kind TEXT NOT NULL, gen INTEGER NOT NULL,
            count INTEGER NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
            PRIMARY KEY (playlist, kind)) WITHOUT ROWID;
        CREATE TABLE channels (playlist TEXT NOT NULL, gen INTEGER NOT NULL, pos INTEGER NOT NULL,
            name TEXT NOT NULL, name_lower TEXT NOT NULL, url TEXT NOT NULL, logo TEXT, category TEXT,
            epg_stream_id TEXT, epg_channel_id TEXT, PRIMARY KEY (playlist, gen, pos)) WITHOUT ROWID;
        CREATE INDEX channels_by_category ON channels (playlist, gen, category, name_lower);
        CREATE INDEX channels_by_name ON channels (playlist, gen, name_lower);
        CREATE INDEX channels_by_url ON channels (playlist, gen, url);
        CREATE INDEX channels_by_epg ON channels (playlist, gen, epg_channel_id);
        CREATE TABLE movies (playlist TEXT NOT NULL, gen INTEGER NOT NULL, pos INTEGER NOT NULL,
            id TEXT NOT NULL, name TEXT NOT NULL, name_lower TEXT NOT NULL, extension TEXT NOT NULL,
            poster TEXT, category TEXT, rating REAL, added_at INTEGER,
            PRIMARY KEY (playlist, gen, pos)) WITHOUT ROWID;
        CREATE INDEX movies_by_category ON movies (playlist, gen, category, added_at DESC, name_lower);
        CREATE INDEX movies_by_date ON movies (playlist, gen, added_at DESC, name_lower);
        CREATE INDEX movies_by_id ON movies (playlist, gen, id);
        CREATE TABLE series (playlist TEXT NOT NULL, gen INTEGER NOT NULL, pos INTEGER NOT NULL,
            id TEXT NOT NULL, name TEXT NOT NULL, name_lower TEXT NOT NULL, cover TEXT, category TEXT,
            rating REAL, added_at INTEGER, PRIMARY KEY (playlist, gen, pos)) WITHOUT ROWID;
        CREATE INDEX series_by_category ON series (playlist, gen, category, added_at DESC, name_lower);
        CREATE INDEX series_by_date ON series (playlist, gen, added_at DESC, name_lower);
        CREATE INDEX series_by_id ON series (playlist, gen, id);
        CREATE TABLE programs (playlist TEXT NOT NULL, gen INTEGER NOT NULL, channel TEXT NOT NULL,
            start INTEGER NOT NULL, stop INTEGER NOT NULL, title TEXT NOT NULL, title_lower TEXT NOT NULL);
        CREATE INDEX programs_by_time ON programs (playlist, gen, stop, start);
        CREATE INDEX programs_by_channel ON programs (playlist, gen, channel, start);
        CREATE VIRTUAL TABLE channels_fts USING fts5(name, tokenize='trigram', detail=none);
        CREATE VIRTUAL TABLE movies_fts USING fts5(name, tokenize='trigram', detail=none);
        CREATE VIRTUAL TABLE series_fts USING fts5(name, tokenize='trigram', detail=none);
        CREATE TABLE fts_ranges (playlist TEXT NOT NULL, kind TEXT NOT NULL, gen INTEGER NOT NULL,
            base INTEGER NOT NULL, count INTEGER NOT NULL, created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL, PRIMARY KEY (playlist, kind, gen)) WITHOUT ROWID;
        INSERT INTO catalogues VALUES ('100', 'channels', 3, 3, 1, 2), ('100', 'movies', 1, 2, 1, 2),
            ('100', 'guide', 1, 1, 1, 2), ('200', 'channels', 1, 1, 1, 2);
        INSERT INTO channels VALUES ('100', 3, 0, 'A', 'a', 'u0', NULL, 'News', NULL, NULL),
            ('100', 3, 1, 'B', 'b', 'u1', NULL, 'News', NULL, NULL),
            ('100', 3, 2, 'C', 'c', 'u2', NULL, NULL, NULL, NULL),
            ('100', 2, 0, 'Old', 'old', 'u9', NULL, 'Old', NULL, NULL),
            ('200', 1, 0, 'D', 'd', 'u3', NULL, 'Sport', NULL, NULL);
        INSERT INTO movies VALUES ('100', 1, 0, 'm1', 'M1', 'm1', 'mp4', NULL, 'Action', 7.5, 10),
            ('100', 1, 1, 'm2', 'M2', 'm2', 'mkv', NULL, 'Action', NULL, NULL);
        INSERT INTO programs VALUES ('100', 1, 'tf1', 0, 10, 'T', 't');
        PRAGMA user_version = 2;
    )");
}

// The whole set is compared, so an object added to or dropped from the schema must be changed here
// too. It holds for new and recreated files; a migrated one keeps older indexes such as
// channels_by_name and lacks channels_by_name_category.
const Objects kCurrentObjects = {
    {"table", "catalogues"}, {"table", "channels"}, {"table", "movies"}, {"table", "series"}, {"table", "programs"},
    {"table", "category_counts"}, {"table", "fts_ranges"}, {"virtual", "channels_fts"}, {"virtual", "movies_fts"},
    {"virtual", "series_fts"}, {"index", "channels_by_category"}, {"index", "channels_by_url"},
    {"index", "channels_by_epg"}, {"index", "movies_by_category"}, {"index", "movies_by_id"},
    {"index", "series_by_category"}, {"index", "series_by_id"}, {"index", "programs_by_time"},
    {"index", "programs_by_channel"}, {"index", "category_counts_by_gen"}, {"index", "programs_by_start"},
    {"index", "channels_by_name_category"}, {"index", "movies_by_date_category"},
    {"index", "series_by_date_category"}, {"table", "search_blocks"}, {"index", "search_blocks_by_gen"},
    {"table", "catalogue_writers"},
};

class CatalogueSchema : public telvora::test::TempDirTest {
protected:
    void TearDown() override
    {
        // The store and the time-outs are shared by the whole process. The store is reset so no
        // connection carries over to the next test, and the busy time returns to 5000 after
        // OpenFailure lowers it to 50.
        catalogueStore().reset();
        catalogueTimeouts().uiBusyMs = 5000;
    }
    QString dbPath() const { return path("catalogue/catalogue.db"); }
};

TEST_F(CatalogueSchema, FreshFileHasExactlyTheCurrentObjects)
{
    auto db = openCatalogueConnection(path("fresh.db"), kWriterCacheKiB);
    EXPECT_EQ(readUserVersion(*db), kCatalogueSchemaVersion);
    EXPECT_EQ(schemaObjects(*db), kCurrentObjects);
    // Order counts in this comparison. source stands last, which is also where ALTER TABLE ADD
    // COLUMN puts it in an older file.
    EXPECT_EQ(columnsOf(*db, "channels"),
              QStringList({"playlist", "gen", "pos", "name", "name_lower", "url", "logo", "category", "epg_stream_id",
                           "epg_channel_id", "source"}));
    EXPECT_EQ(columnsOf(*db, "movies"), QStringList({"playlist", "gen", "pos", "id", "name", "name_lower", "extension",
                                                     "poster", "category", "rating", "added_at", "source"}));
    EXPECT_EQ(columnsOf(*db, "series"), QStringList({"playlist", "gen", "pos", "id", "name", "name_lower", "cover",
                                                     "category", "rating", "added_at", "source"}));
    EXPECT_EQ(columnsOf(*db, "catalogues"),
              QStringList({"playlist", "kind", "gen", "count", "created_at", "updated_at", "origin"}));
}

TEST_F(CatalogueSchema, ConnectionSettingsAreApplied)
{
    auto db = openCatalogueConnection(path("settings.db"), 4096, 1234);
    EXPECT_EQ(db->queryOne("PRAGMA journal_mode")->at(0), DbValue(QString("wal")));
    EXPECT_EQ(db->queryInteger("PRAGMA synchronous"), 1);
    // A negative cache size means KiB rather than pages, so the 4096 passed above shows up as
    // -4096.
    EXPECT_EQ(db->queryInteger("PRAGMA cache_size"), -4096);
    EXPECT_EQ(db->queryInteger("PRAGMA busy_timeout"), 1234);
    EXPECT_EQ(db->queryInteger("PRAGMA journal_size_limit"), 8388608);
    // A new file can give its free pages back; a deletion does not write the pages it frees.
    EXPECT_EQ(db->queryInteger("PRAGMA auto_vacuum"), 2);
    EXPECT_EQ(db->queryInteger("PRAGMA secure_delete"), 2);
}

TEST_F(CatalogueSchema, Version2FileMigratesWithCountsAndWithoutBrowseIndexes)
{
    writeVersion2File(path("v2.db"));
    auto db = openCatalogueConnection(path("v2.db"), kWriterCacheKiB);
    EXPECT_EQ(readUserVersion(*db), kCatalogueSchemaVersion);
    std::vector<std::tuple<QString, QString, qint64, DbValue, qint64>> counts;
    for (const DbRow &row : db->query("SELECT playlist, kind, gen, category, count FROM category_counts "
                                      "ORDER BY playlist, kind, gen, category"))
        counts.emplace_back(row.text("playlist"), row.text("kind"), row.integer("gen"), row.value("category"),
                            row.integer("count"));
    using Count = std::tuple<QString, QString, qint64, DbValue, qint64>;
    // Counts cover just the gen that catalogues names for a playlist and kind. Playlist 100 has
    // its channels at gen 3, so News has 2 rows and null has 1, while the row Old at gen 2 is left
    // out. The guide gets no entry. Nulls sort first in SQLite, hence the order.
    EXPECT_EQ(counts, (std::vector<Count>{{"100", "channels", 3, DbValue{}, 1},
                                          {"100", "channels", 3, DbValue(QString("News")), 2},
                                          {"100", "movies", 1, DbValue(QString("Action")), 2},
                                          {"200", "channels", 1, DbValue(QString("Sport")), 1}}));
    EXPECT_TRUE(columnsOf(*db, "channels").contains("source"));
    EXPECT_TRUE(columnsOf(*db, "movies").contains("source"));
    EXPECT_TRUE(columnsOf(*db, "series").contains("source"));
    EXPECT_TRUE(columnsOf(*db, "catalogues").contains("origin"));
    const Objects objects = schemaObjects(*db);
    EXPECT_TRUE(objects.count({"index", "channels_by_name"}));
    EXPECT_TRUE(objects.count({"index", "movies_by_date"}));
    EXPECT_FALSE(objects.count({"index", "channels_by_name_category"}));
    EXPECT_FALSE(objects.count({"index", "series_by_date_category"}));
    EXPECT_TRUE(objects.count({"table", "category_counts"}));
    // Playlist 100 has 3 rows at gen 3 and 1 at gen 2, and playlist 200 has 1. Migrating keeps
    // even the outdated one.
    EXPECT_EQ(db->queryInteger("SELECT count(*) FROM channels"), 5);  // rows untouched
}

TEST_F(CatalogueSchema, SourceColumnsAlreadyPresentDoNotFailTheMigration)
{
    writeVersion2File(path("v3.db"));
    {
        // Leaves the file half changed: two of the new columns exist while user_version still says
        // 2. SQLite refuses to add a column that is already there, so the migration must look
        // before it adds.
        DbConnection db(path("v3.db"));
        db.exec("ALTER TABLE channels ADD COLUMN source TEXT; ALTER TABLE catalogues ADD COLUMN origin TEXT;"
                "PRAGMA user_version = 2");
    }
    auto db = openCatalogueConnection(path("v3.db"), kWriterCacheKiB);
    EXPECT_EQ(readUserVersion(*db), kCatalogueSchemaVersion);
    EXPECT_EQ(columnsOf(*db, "channels").count("source"), 1);
    EXPECT_EQ(columnsOf(*db, "catalogues").count("origin"), 1);
}

TEST_F(CatalogueSchema, FileAtTheCurrentVersionOrNewerRunsNoSchemaStatement)
{
    // A version above the current one is opened as it is and not written back down to the number
    // this program knows.
    for (int version : {kCatalogueSchemaVersion, kCatalogueSchemaVersion + 1}) {
        const QString file = path(QString("v%1.db").arg(version));
        qint64 before = 0;
        {
            auto db = openCatalogueConnection(file, kWriterCacheKiB);
            // The missing index is the marker: an open that ran the schema statements could bring
            // it back.
            db->exec("DROP INDEX channels_by_url; PRAGMA user_version = " + QString::number(version));
            // Read after the DROP, which raises the counter itself. The block then closes the
            // connection, so the next open starts anew.
            before = schemaVersion(*db);
        }
        auto db = openCatalogueConnection(file, kWriterCacheKiB);
        EXPECT_EQ(readUserVersion(*db), version);
        EXPECT_EQ(schemaVersion(*db), before);
        EXPECT_FALSE(schemaObjects(*db).count({"index", "channels_by_url"}));
    }
}

TEST_F(CatalogueSchema, FailedMigrationRollsBackEverything)
{
    {
        DbConnection db(path("bad.db"));
        // user_version is still 0, as in a new file, so the open sets out to create the schema and
        // fails on this table.
        db.exec("CREATE TABLE channels (x TEXT)");  // a table that is not ours
    }
    try {
        openCatalogueConnection(path("bad.db"), kWriterCacheKiB);
        FAIL() << "the migration should fail";
    } catch (const DatabaseError &e) {
        // This verdict is what lets openCatalogueDatabase replace such a file; the foreign schema
        // case below relies on it.
        EXPECT_TRUE(isDamagedCatalogueError(e));
    }
    // Looked at through a plain connection, because openCatalogueConnection would try to migrate
    // again. Version 0 and no catalogues table show that what ran before the failure was undone.
    DbConnection db(path("bad.db"));
    EXPECT_EQ(readUserVersion(db), 0);
    EXPECT_FALSE(db.queryOne("SELECT 1 FROM sqlite_master WHERE name = 'catalogues'"));
}

// What openCatalogueDatabase does with a file it cannot open.
struct OpenFailureCase {
    const char *name;
    std::function<std::shared_ptr<void>(const QString &dbPath)> prepare;  // returns what keeps the state
    // True if the open must end with an empty catalogue in place of the file, false if it must
    // throw and leave the bytes alone.
    bool recreated;
};

void PrintTo(const OpenFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenFailure : public CatalogueSchema, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, OnlyADamagedFileIsRecreated)
{
    catalogueTimeouts().uiBusyMs = 50;
    ASSERT_TRUE(QDir().mkpath(path("catalogue")));
    // hold must outlive the open below, since the lock lasts as long as the object it owns.
    std::shared_ptr<void> hold = GetParam().prepare(dbPath());
    const QByteArray before = [&] {
        QFile f(dbPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    if (GetParam().recreated) {
        openCatalogueDatabase(path("catalogue"));
        ASSERT_NE(catalogueStore().uiConnection(), nullptr);
        DbConnection &db = *catalogueStore().uiConnection();
        EXPECT_EQ(readUserVersion(db), kCatalogueSchemaVersion);
        EXPECT_EQ(schemaObjects(db), kCurrentObjects);
        EXPECT_EQ(db.queryInteger("SELECT count(*) FROM catalogues"), 0);
        // 3000 is the size writeJunk gave the old -shm; a missing file has size 0 and passes as
        // well.
        EXPECT_NE(QFile(dbPath() + "-shm").size(), 3000);  // the stray companion is gone
    } else {
        try {
            openCatalogueDatabase(path("catalogue"));
            FAIL() << "the open should fail";
        } catch (const DatabaseError &e) {
            EXPECT_FALSE(isDamagedCatalogueError(e)) << e.message().toStdString();
        }
        EXPECT_EQ(catalogueStore().uiConnection(), nullptr);
        // Ends the lock and rolls back the locker's open transaction, so the bytes can be compared
        // and the file opened again.
        hold.reset();
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        DbConnection db(dbPath());
        EXPECT_EQ(db.queryInteger("SELECT count(*) FROM catalogues"), 1);
    }
}

std::shared_ptr<void> writeJunk(const QString &file, int bytes)
{
    QFile f(file);
    // The phrase is 29 bytes long, and one extra repeat makes the text long enough to cut: 4096 /
    // 29 is 141, and 142 repeats give 4118 bytes, cut to 4096.
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray("this is not a database file. ").repeated(bytes / 29 + 1).left(bytes));
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailure,
    ::testing::Values(
        OpenFailureCase{"text file with stray companions",
                        [](const QString &db) {
                            // The text lacks the header of an SQLite file. The two companions must
                            // go with it, because a -wal or -shm beside a new database would be
                            // taken as its own.
                            writeJunk(db, 4096);
                            writeJunk(db + "-wal", 2000);
                            writeJunk(db + "-shm", 3000);
                            return std::shared_ptr<void>();
                        },
                        true},
        OpenFailureCase{"foreign schema",
                        [](const QString &db) {
                            // This is a readable SQLite file, so the failure comes from migrating
                            // it and not from its bytes. The temporary connection closes at the
                            // end of the statement.
                            DbConnection(db).exec("CREATE TABLE channels (x TEXT)");
                            return std::shared_ptr<void>();
                        },
                        true},
        OpenFailureCase{"locked by another connection",
                        [](const QString &db) {
                            {
                                // Writes one row into a proper catalogue and closes it, so the
                                // locker below is the sole connection and the test can find the
                                // row afterwards.
                                auto c = openCatalogueConnection(db, 1024);
                                c->execute("INSERT INTO catalogues (playlist, kind, gen, count, created_at, updated_at) "
                                           "VALUES (?, ?, ?, ?, ?, ?)",
                                           {QString("1"), QString("channels"), qint64(1), qint64(0), qint64(0), qint64(0)});
                            }
                            auto locker = std::make_shared<DbConnection>(db);
                            // In WAL mode BEGIN EXCLUSIVE alone still lets readers in, so the
                            // exclusive locking mode is set first. The UPDATE changes no value but
                            // makes the connection write.
                            locker->exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                                         "UPDATE catalogues SET count = count");
                            return std::static_pointer_cast<void>(locker);
                        },
                        false}));

TEST_F(CatalogueSchema, FolderAndFilesArePrivate)
{
    openCatalogueDatabase(path("catalogue"));
    ASSERT_NE(catalogueStore().uiConnection(), nullptr);
    EXPECT_EQ(catalogueStore().databasePath(), dbPath());
    // SQLite makes the -wal and -shm files while the database is in use and deletes them when the
    // last connection closes, so the row is written and the connection stays open.
    catalogueStore().uiConnection()->execute(
        "INSERT INTO catalogues (playlist, kind, gen, count, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
        {QString("1"), QString("channels"), qint64(1), qint64(0), qint64(0), qint64(0)});
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    // The mask keeps the bits of owner, group and others and drops Qt's separate bits for the
    // current user. A folder also needs the execute bit to be entered; the files below must not
    // have it.
    EXPECT_EQ(QFile::permissions(path("catalogue")) & 0x7077, owner | QFile::ExeOwner);
    for (const char *suffix : {"", "-wal", "-shm"}) {
        ASSERT_TRUE(QFileInfo::exists(dbPath() + suffix)) << suffix;
        EXPECT_EQ(QFile::permissions(dbPath() + suffix) & 0x7077, owner) << suffix;
    }
}

} // namespace
