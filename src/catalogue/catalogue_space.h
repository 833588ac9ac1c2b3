#pragma once
// The room the catalogue takes on the disk: free pages given back after a write that freed
// much of the file, the write-ahead log truncated after each import, the log's bound while
// a writer runs (it follows the free space, so that a nearly full disk still takes an import
// whose data fits), the recovery after the disk filled up, and the one-time conversion of files
// made before free pages could be given back.

#include "catalogue/sqlite_db.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace telvora {

// The disk, or the file's page limit, is full. The message is the English text; screens show
// their own translation (catalogueDiskFullText in the library).
class CatalogueDiskFullError : public DatabaseError {
public:
    CatalogueDiskFullError();
};
inline constexpr char kCatalogueDiskFullText[] = "Not enough disk space to save the catalogue.";
bool isDiskFullError(const DatabaseError &error);

// Free pages are given back in steps of this many pages, each step its own transaction so that
// other writers get in between.
inline constexpr int kReclaimStepPages = 2048;
// A write is followed by the give-back when at least this many pages and this share of the
// file are free.
inline constexpr int kReclaimMinPages = 256;
inline constexpr int kReclaimMinShareDivisor = 4;

struct CatalogueSpaceUse {
    qint64 pageSize = 0;
    qint64 pages = 0;
    qint64 freePages = 0;
    bool incremental = false;
};
CatalogueSpaceUse catalogueSpaceUse(DbConnection &connection);
bool worthReclaiming(const CatalogueSpaceUse &use);

// Gives every free page back to the disk (in steps) when the file allows it, then copies the
// log back and truncates it. Errors are logged and dropped: the next write tries again.
void reclaimCatalogueSpace(DbConnection &connection);
// Copies the log back into the file and truncates it to nothing, when no reader holds it (it
// waits for them a moment at most).
void truncateCatalogueLog(DbConnection &connection);
// After a write: when it freed much of the file, the give-back runs in a worker of its own
// (the writer does not wait for it); otherwise a writer off the UI thread truncates the log.
void reclaimAfterWrite(DbConnection &connection);
QFuture<void> reclaimCatalogueSpaceInWorker(const QString &dbPath);

// Bytes free on the volume of the file; -1 when unknown.
qint64 freeDiskBytes(const QString &path);
// A writer stops while this much of the disk is still free: deleting its rows needs room for
// the log of one step at least (see deleteGenerationInSteps), and a disk filled to the last
// byte has none, for the catalogue or any other store.
inline constexpr qint64 kCatalogueDiskFloorBytes = 8 * 1024 * 1024;
bool belowCatalogueDiskFloor(const QString &dbPath);
// The log's checkpoint bound for a writer: a quarter of the free space in pages, between a few
// pages and the ceiling.
int checkpointBoundPages(const QString &dbPath, qint64 pageSize, int ceiling);

// After the disk filled up under a failed write: rolls back what is open, runs the given
// clean-up (the writer's own rows), gives free pages back and truncates the log, each step
// allowed to fail and the clean-up tried again once the log is gone.
void recoverFromFullDisk(DbConnection &connection, const std::function<void(DbConnection &)> &cleanUp);

// A file made without auto_vacuum cannot give pages back until it is rebuilt once: when there
// is room for the copy, it is rebuilt with auto_vacuum = INCREMENTAL (in a worker). Returns
// whether it was converted.
bool convertToIncrementalVacuum(DbConnection &connection);

} // namespace telvora
