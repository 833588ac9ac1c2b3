#include "catalogue/schema.h"

#include "base/clock.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_store.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace telvora {

CatalogueTimeouts &catalogueTimeouts()
{
    // One instance serves the whole process. A changed value reaches only connections opened
    // afterwards, since the time-out is read once at opening.
    static CatalogueTimeouts timeouts;
    return timeouts;
}

bool isDamagedCatalogueError(const DatabaseError &error)
{
    // The class is tested first because a schema error carries the plain SQLITE_ERROR code, which
    // the comparison below does not accept.
    if (dynamic_cast<const CatalogueSchemaError *>(&error))
        return true;
    const int primary = error.primaryCode();
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

namespace {

bool isFilePath(const QString &path)
{
    // SQLite takes an empty path as a temporary database, ":memory:" as one in memory and "file:"
    // as a URI, so none of them is a plain file name whose mode could be set.
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

// The catalogue holds stream URLs with panel passwords: the file and its companions are private.
// SQLite gives the -wal and -shm files the mode of the database file.
void makeDatabaseFilesPrivate(const QString &path)
{
    if (!isFilePath(path))
        return;
    if (!QFileInfo::exists(path)) {
        // Creating the file here gives it mode 0600 from the start; SQLite treats an empty file as
        // a new database. If another process creates it after the check above, O_EXCL makes this
        // call fail and the loop below looks at that file's mode.
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        const QFile::Permissions wanted = QFile::ReadOwner | QFile::WriteOwner;
        // On Unix, Qt reports the owner's rights again as the User flags when the current user
        // owns the file, so these are masked out. Mode 0600 then leaves nothing and is not
        // touched, while 0644 leaves the group and other read bits and is set to 0600.
        if (QFileInfo::exists(file) && (QFile::permissions(file) & ~(wanted | QFile::ReadUser | QFile::WriteUser)))
            QFile::setPermissions(file, wanted);
    }
}

// Names and columns go into the SQL as they are, since identifiers cannot be bound: pass constant
// text only. An existing table keeps its columns, so a new column needs an ALTER TABLE step as
// well. WITHOUT ROWID requires a PRIMARY KEY among the columns.
void createTable(DbConnection &c, const QString &name, const QString &columns, bool withoutRowid)
{
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + name + QStringLiteral(" (") + columns + QStringLiteral(")") +
           (withoutRowid ? QStringLiteral(" WITHOUT ROWID") : QString()));
}

void createIndex(DbConnection &c, const QString &name, const QString &table, const QString &columns)
{
    c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + QStringLiteral(" (") +
           columns + QStringLiteral(")"));
}

} // namespace

std::unique_ptr<DbConnection> openCatalogueConnection(const QString &path, int cacheKiB, int busyMs)
{
    // A negative value, the default, selects the worker time-out; 0 is kept and means not waiting
    // at all.
    if (busyMs < 0)
        busyMs = catalogueTimeouts().workerBusyMs.load();
    std::unique_ptr<DbConnection> connection;
    {
        // A rebuild does not delete the files between their creation and the connection.
        const std::shared_lock gate = holdCatalogueOpenGate();
        // Only the store's own path is refused. The SQLITE_CORRUPT code lets callers handle the
        // refusal like any other damage error.
        if (catalogueOpenRefused() && path == catalogueStore().databasePath())
            throw DatabaseError(QStringLiteral("The catalogue file is damaged; it is being made again."), SQLITE_CORRUPT);
        makeDatabaseFilesPrivate(path);
        connection = std::make_unique<DbConnection>(path);
    }
    // Comes first because the statements below may meet another connection's lock; without a
    // time-out they would fail at once with SQLITE_BUSY.
    connection->exec(QStringLiteral("PRAGMA busy_timeout = ") + QString::number(busyMs));
    // Before anything creates the first page: free pages can then be given back to the disk.
    connection->exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
    // WAL mode is recorded in the file, whereas synchronous, cache_size and journal_size_limit
    // hold for this connection only and must be set at every opening.
    connection->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    connection->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // Debian's SQLite zeroes every deleted page by default: dropping a generation would write it
    // all again into the log, and a nearly full disk could not even take the deletion. Freed
    // pages go back to the disk instead (catalogue_space.h).
    connection->exec(QStringLiteral("PRAGMA secure_delete = FAST"));
    // SQLite reads a negative size as KiB and a positive one as pages: 2048 becomes -2048, a cache
    // of 2 MiB. The minus sign is in the text, so cacheKiB must not be negative itself.
    connection->exec(QStringLiteral("PRAGMA cache_size = -") + QString::number(cacheKiB));
    connection->exec(QStringLiteral("PRAGMA journal_size_limit = 8388608"));
    migrateCatalogueSchema(*connection);
    return connection;
}

int readUserVersion(DbConnection &connection)
{
    // A new file reports 0, which makes the migration run every step.
    return int(connection.queryInteger(QStringLiteral("PRAGMA user_version;")).value_or(0));
}

void migrateCatalogueSchema(DbConnection &connection)
{
    // Read before the transaction begins, so another connection may migrate the file in between.
    // Every step must therefore cope with objects that are already there.
    const int v = readUserVersion(connection);
    // A file with a higher version than this code knows is also left as it is.
    if (v >= kCatalogueSchemaVersion)
        return;
    // Schema changes and user_version are both transactional in SQLite, so a failed step leaves
    // the file at its old version with its old tables.
    connection.exec(QStringLiteral("BEGIN"));
    try {
        // A file at version 3, for example, gets only the source columns, the search blocks and
        // the writer claims; a new file gets all seven steps.
        if (v < 1)
            createBaseTables(connection);
        if (v < 2)
            createSearchTables(connection);
        // Runs before addSourceColumns, so the recount inside it may not use the source or origin
        // columns: a file coming from version 2 does not have them yet.
        if (v < 3)
            createCategoryCounts(connection);
        if (v < 4)
            addSourceColumns(connection);
        // Only a file starting at version 0 gets these indexes here. The step must follow
        // createBaseTables, whose simpler indexes it drops.
        if (v < 1)
            createBrowseIndexes(connection);
        if (v < 5)
            createSearchBlocks(connection);
        if (v < 6)
            createWriterClaims(connection);
        connection.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(kCatalogueSchemaVersion));
        connection.exec(QStringLiteral("COMMIT"));
    } catch (const DatabaseError &e) {
        // SQLite ends the transaction itself after some errors, such as a full disk, hence the
        // check. The direct call ignores its own result, so the first error is the one that
        // reaches the caller.
        if (connection.inTransaction())
            sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        // A plain SQL error here means the file holds objects that do not fit ours.
        if (e.primaryCode() == SQLITE_ERROR)
            throw CatalogueSchemaError(e.message(), e.code());
        throw;
    } catch (...) {
        if (connection.inTransaction())
            sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void createBaseTables(DbConnection &c)
{
    // This key allows one generation per playlist and kind, while the item tables have gen in
    // their keys, so rows of several generations can lie side by side there.
    createTable(c, QStringLiteral("catalogues"),
                QStringLiteral("playlist TEXT NOT NULL, kind TEXT NOT NULL, gen INTEGER NOT NULL, count INTEGER NOT NULL, "
                               "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY (playlist, kind)"),
                true);
    createTable(c, QStringLiteral("channels"),
                QStringLiteral("playlist TEXT NOT NULL, gen INTEGER NOT NULL, pos INTEGER NOT NULL, name TEXT NOT NULL, "
                               "name_lower TEXT NOT NULL, url TEXT NOT NULL, logo TEXT, category TEXT, "
                               "epg_stream_id TEXT, epg_channel_id TEXT, PRIMARY KEY (playlist, gen, pos)"),
                true);
    const QString channels = QStringLiteral("channels");
    createIndex(c, QStringLiteral("channels_by_category"), channels, QStringLiteral("playlist, gen, category, name_lower"));
    // In a new file this index lasts only until createBrowseIndexes replaces it within the same
    // migration.
    createIndex(c, QStringLiteral("channels_by_name"), channels, QStringLiteral("playlist, gen, name_lower"));
    createIndex(c, QStringLiteral("channels_by_url"), channels, QStringLiteral("playlist, gen, url"));
    createIndex(c, QStringLiteral("channels_by_epg"), channels, QStringLiteral("playlist, gen, epg_channel_id"));
    for (const QString &table : {QStringLiteral("movies"), QStringLiteral("series")}) {
        const bool movies = table == QLatin1String("movies");
        // The column list is joined from pieces: the " TEXT" that opens the last piece completes
        // either poster or cover.
        createTable(c, table,
                    QStringLiteral("playlist TEXT NOT NULL, gen INTEGER NOT NULL, pos INTEGER NOT NULL, id TEXT NOT NULL, "
                                   "name TEXT NOT NULL, name_lower TEXT NOT NULL, ") +
                        (movies ? QStringLiteral("extension TEXT NOT NULL, poster") : QStringLiteral("cover")) +
                        QStringLiteral(" TEXT, category TEXT, rating REAL, added_at INTEGER, PRIMARY KEY (playlist, gen, pos)"),
                    true);
        createIndex(c, table + QStringLiteral("_by_category"), table,
                    QStringLiteral("playlist, gen, category, added_at DESC, name_lower"));
        createIndex(c, table + QStringLiteral("_by_date"), table, QStringLiteral("playlist, gen, added_at DESC, name_lower"));
        createIndex(c, table + QStringLiteral("_by_id"), table, QStringLiteral("playlist, gen, id"));
    }
    createTable(c, QStringLiteral("programs"),
                QStringLiteral("playlist TEXT NOT NULL, gen INTEGER NOT NULL, channel TEXT NOT NULL, start INTEGER NOT NULL, "
                               "stop INTEGER NOT NULL, title TEXT NOT NULL, title_lower TEXT NOT NULL"),
                false);
    createIndex(c, QStringLiteral("programs_by_time"), QStringLiteral("programs"), QStringLiteral("playlist, gen, stop, start"));
}

void createSearchTables(DbConnection &c)
{
    createIndex(c, QStringLiteral("programs_by_channel"), QStringLiteral("programs"),
                QStringLiteral("playlist, gen, channel, start"));
    for (const QString &table : {QStringLiteral("channels"), QStringLiteral("movies"), QStringLiteral("series")}) {
        c.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS ") + table +
               QStringLiteral("_fts USING fts5(name, tokenize='trigram', detail=none)"));
    }
    // Each full-text table is shared by all generations of its kind, and this table says which
    // rowids belong to which. The search takes pos as rowid minus base: with base 1000 and count
    // 50 the rowids run from 1000 to 1049, and 1007 is pos 7. Nothing stored earlier is indexed
    // here; a generation without a range is searched by other means.
    createTable(c, QStringLiteral("fts_ranges"),
                QStringLiteral("playlist TEXT NOT NULL, kind TEXT NOT NULL, gen INTEGER NOT NULL, base INTEGER NOT NULL, "
                               "count INTEGER NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
                               "PRIMARY KEY (playlist, kind, gen)"),
                true);
}

void createSearchBlocks(DbConnection &c)
{
    // Generations stored before get their blocks from the start-up repair. The index holds the
    // category, so that ordering the blocks never reads their names.
    createTable(c, QStringLiteral("search_blocks"),
                QStringLiteral("playlist TEXT NOT NULL, kind TEXT NOT NULL, gen INTEGER NOT NULL, category TEXT, "
                               "seq INTEGER NOT NULL, names TEXT NOT NULL, positions BLOB NOT NULL"),
                false);
    createIndex(c, QStringLiteral("search_blocks_by_gen"), QStringLiteral("search_blocks"),
                QStringLiteral("playlist, kind, gen, seq, category"));
}

void createWriterClaims(DbConnection &c)
{
    // One row per generation being written: its writer holds the lock of `slot` in the claims
    // file while it lives, so another process can tell a running writer from a killed one.
    createTable(c, QStringLiteral("catalogue_writers"),
                QStringLiteral("playlist TEXT NOT NULL, kind TEXT NOT NULL, gen INTEGER NOT NULL, slot INTEGER NOT NULL, "
                               "started_at INTEGER NOT NULL, PRIMARY KEY (playlist, kind, gen)"),
                true);
}

void createCategoryCounts(DbConnection &c)
{
    // The category may be null, which a WITHOUT ROWID primary key does not allow, so this is a
    // plain table without a unique key. One row per category is ensured by recountCategories
    // alone.
    createTable(c, QStringLiteral("category_counts"),
                QStringLiteral("playlist TEXT NOT NULL, kind TEXT NOT NULL, gen INTEGER NOT NULL, category TEXT, "
                               "count INTEGER NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL"),
                false);
    createIndex(c, QStringLiteral("category_counts_by_gen"), QStringLiteral("category_counts"),
                QStringLiteral("playlist, kind, gen"));
    // Belongs to this step although it concerns programmes: moved into an earlier one, it would
    // never reach files already at version 2.
    createIndex(c, QStringLiteral("programs_by_start"), QStringLiteral("programs"), QStringLiteral("playlist, gen, start"));
    const std::vector<DbRow> rows = c.query(
        QStringLiteral("SELECT playlist, kind, gen FROM catalogues WHERE kind IN ('channels', 'movies', 'series')"));
    // Fills the counts for catalogues stored before this step; a new file has none, so the loop
    // does nothing.
    for (const DbRow &row : rows) {
        recountCategories(c, catalogueKindDbFromName(row.text(QStringLiteral("kind"))), row.text(QStringLiteral("playlist")),
                          row.integer(QStringLiteral("gen")));
    }
}

void addSourceColumns(DbConnection &c)
{
    const std::pair<QString, QString> columns[] = {
        {QStringLiteral("channels"), QStringLiteral("source")},
        {QStringLiteral("movies"), QStringLiteral("source")},
        {QStringLiteral("series"), QStringLiteral("source")},
        {QStringLiteral("catalogues"), QStringLiteral("origin")},
    };
    for (const auto &[table, column] : columns) {
        bool present = false;
        // SQLite has no IF NOT EXISTS for ADD COLUMN, and adding a present column is an error, so
        // the columns are listed first.
        for (const DbRow &row : c.query(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"))) {
            if (row.text(QStringLiteral("name")) == column)
                present = true;
        }
        if (!present)
            c.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + QStringLiteral(" TEXT"));
    }
}

void createBrowseIndexes(DbConnection &c)
{
    // With pos after the name, equal names come out in pos order. The trailing category lets rows
    // be filtered by category in name order without reading the table.
    c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS channels_by_name_category ON channels (playlist, gen, name_lower, pos, category)"));
    c.exec(QStringLiteral("DROP INDEX IF EXISTS channels_by_name"));
    for (const QString &table : {QStringLiteral("movies"), QStringLiteral("series")}) {
        c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + table + QStringLiteral("_by_date_category ON ") + table +
               QStringLiteral(" (playlist, gen, added_at DESC, name_lower, pos, category)"));
        // The old index is a prefix of the new one and would only add work to each write.
        c.exec(QStringLiteral("DROP INDEX IF EXISTS ") + table + QStringLiteral("_by_date"));
    }
}

void recountCategories(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 gen)
{
    const qint64 now = appClock().nowMillis();
    const QString kindText = kindName(kind);
    // Without this deletion a second recount would add a second set of rows, as the table has no
    // unique key.
    c.execute(QStringLiteral("DELETE FROM category_counts WHERE playlist = ? AND kind = ? AND gen = ?"),
              {playlist, kindText, gen});
    // GROUP BY gathers nulls into one group, apart from the empty text: two rows in News and one
    // without a category give News 2 and null 1. A generation without items gets no rows. The
    // first three arguments belong to the select list, the last two to the WHERE clause.
    c.execute(QStringLiteral("INSERT INTO category_counts (playlist, kind, gen, category, count, created_at, updated_at) "
                             "SELECT playlist, ?, gen, category, count(*), ?, ? FROM ") +
                  kindTable(kind) + QStringLiteral(" WHERE playlist = ? AND gen = ? GROUP BY category"),
              {kindText, now, now, playlist, gen});
}

} // namespace telvora
