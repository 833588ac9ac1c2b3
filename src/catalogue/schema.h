#pragma once
// The catalogue database: how every connection is opened, the schema at version 6 (5 added the
// search blocks, 6 the writers' claims on their generations; a file already at 6 is opened
// without any schema statement), the migration of older files and the per-category recount.

#include "catalogue/kinds.h"
#include "catalogue/sqlite_db.h"

#include <QString>

#include <atomic>
#include <memory>

namespace telvora {

inline constexpr int kCatalogueSchemaVersion = 6;

// Cache sizes (KiB) of the connection roles.
inline constexpr int kUiCacheKiB = 2048;
inline constexpr int kReaderCacheKiB = 4096;
inline constexpr int kDeletionCacheKiB = 4096;
inline constexpr int kWriterCacheKiB = 8192;
// The item writer's batches each touch most leaf pages of the table's indexes; a cache that
// holds more of them saves reading them back for the next batch of a large import.
inline constexpr int kItemWriterCacheKiB = 32768;

// Busy time-outs; tests shorten them instead of waiting for real.
struct CatalogueTimeouts {
    std::atomic<int> uiBusyMs{5000};
    std::atomic<int> workerBusyMs{30000};
};
CatalogueTimeouts &catalogueTimeouts();

// The migration failed on the file's own schema (a table or index that is not ours).
class CatalogueSchemaError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// True for errors that mean the file is damaged and may be recreated: SQLITE_CORRUPT,
// SQLITE_NOTADB, or a migration that failed on the schema. Busy, locked, read-only, full and
// I/O failures are not.
bool isDamagedCatalogueError(const DatabaseError &error);

// Opens (creating the file 0600 when missing) for reading and writing, then in this order:
// busy_timeout, auto_vacuum = INCREMENTAL (it takes hold only in a new file; older files are
// converted by convertToIncrementalVacuum), journal_mode = WAL, synchronous = NORMAL,
// secure_delete = FAST,
// cache_size = -cacheKiB, journal_size_limit = 8388608, and the migration. Any failure propagates.
std::unique_ptr<DbConnection> openCatalogueConnection(const QString &path, int cacheKiB, int busyMs = -1);

int readUserVersion(DbConnection &connection);
void migrateCatalogueSchema(DbConnection &connection);

void createBaseTables(DbConnection &connection);
void createSearchTables(DbConnection &connection);
void createCategoryCounts(DbConnection &connection);
void createSearchBlocks(DbConnection &connection);
void addSourceColumns(DbConnection &connection);
void createBrowseIndexes(DbConnection &connection);
// The generations that writers have reserved (step 6).
void createWriterClaims(DbConnection &connection);

// Replaces the category counts of one generation; runs inside the caller's transaction.
void recountCategories(DbConnection &connection, CatalogueKindDb kind, const QString &playlist, qint64 gen);

} // namespace telvora
