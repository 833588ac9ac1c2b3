#include "catalogue/catalogue_space.h"

#include "base/workers.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/schema.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <sys/statvfs.h>

#include <algorithm>

namespace telvora {

CatalogueDiskFullError::CatalogueDiskFullError()
    : DatabaseError(QString::fromLatin1(kCatalogueDiskFullText), SQLITE_FULL)
{
}

bool isDiskFullError(const DatabaseError &error)
{
    return error.primaryCode() == SQLITE_FULL;
}

namespace {

qint64 pragmaValue(DbConnection &c, const char *name)
{
    return c.queryInteger(QStringLiteral("PRAGMA ") + QLatin1String(name)).value_or(0);
}

// Runs one statement of the recovery; its failure is logged and the recovery goes on.
bool attempt(const char *what, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        qCDebug(lcCatalogue, "%s failed (%s)", what, e.what());
        return false;
    }
}

// Every free page back to the disk, a step at a time; stops when a step frees nothing.
void giveBackFreePages(DbConnection &c)
{
    qint64 free = pragmaValue(c, "freelist_count");
    while (free > 0) {
        c.exec(QStringLiteral("PRAGMA incremental_vacuum(%1)").arg(kReclaimStepPages));
        const qint64 left = pragmaValue(c, "freelist_count");
        if (left >= free)
            break;
        free = left;
    }
}

} // namespace

CatalogueSpaceUse catalogueSpaceUse(DbConnection &c)
{
    CatalogueSpaceUse use;
    use.pageSize = pragmaValue(c, "page_size");
    use.pages = pragmaValue(c, "page_count");
    use.freePages = pragmaValue(c, "freelist_count");
    use.incremental = pragmaValue(c, "auto_vacuum") == 2;
    return use;
}

bool worthReclaiming(const CatalogueSpaceUse &use)
{
    return use.incremental && use.freePages >= kReclaimMinPages &&
           use.freePages * kReclaimMinShareDivisor >= use.pages;
}

void truncateCatalogueLog(DbConnection &c)
{
    // A reader that holds the log makes the truncation wait; it is not worth a long wait, the
    // log is cut to its size limit at its next reuse anyway.
    const qint64 busy = pragmaValue(c, "busy_timeout");
    attempt("truncating the catalogue log", [&] {
        c.exec(QStringLiteral("PRAGMA busy_timeout = 1000"));
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
    attempt("restoring the busy time-out", [&] { c.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busy)); });
}

void reclaimCatalogueSpace(DbConnection &c)
{
    attempt("giving free catalogue pages back", [&] {
        if (worthReclaiming(catalogueSpaceUse(c)))
            giveBackFreePages(c);
    });
    truncateCatalogueLog(c);
}

QFuture<void> reclaimCatalogueSpaceInWorker(const QString &dbPath)
{
    return runInWorker([dbPath] {
        try {
            std::unique_ptr<DbConnection> connection = openCatalogueConnection(dbPath, kWriterCacheKiB);
            reclaimCatalogueSpace(*connection);
        } catch (const std::exception &e) {
            qCDebug(lcCatalogue, "the catalogue file could not be settled (%s)", e.what());
        }
    });
}

void reclaimAfterWrite(DbConnection &c)
{
    bool worth = false;
    attempt("reading the catalogue's free pages", [&] { worth = worthReclaiming(catalogueSpaceUse(c)); });
    // Moving pages takes about as long as writing them: the import is done without waiting for
    // it, and other writers get in between its steps.
    if (worth)
        reclaimCatalogueSpaceInWorker(c.path());
    else if (!onUiThread())
        truncateCatalogueLog(c);
}

qint64 freeDiskBytes(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(folder).constData(), &volume) != 0)
        return -1;
    return qint64(volume.f_bavail) * qint64(volume.f_frsize);
}

bool belowCatalogueDiskFloor(const QString &dbPath)
{
    const qint64 free = freeDiskBytes(dbPath);
    return free >= 0 && free < kCatalogueDiskFloorBytes;
}

int checkpointBoundPages(const QString &dbPath, qint64 pageSize, int ceiling)
{
    const qint64 free = freeDiskBytes(dbPath);
    if (free < 0 || pageSize <= 0)
        return ceiling;
    constexpr qint64 kFewestPages = 16;
    return int(std::clamp<qint64>(free / 4 / pageSize, std::min<qint64>(kFewestPages, ceiling), ceiling));
}

void recoverFromFullDisk(DbConnection &c, const std::function<void(DbConnection &)> &cleanUp)
{
    if (c.inTransaction())
        sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // A log emptied now is written again from its start: the deletion then needs no new room.
    truncateCatalogueLog(c);
    bool cleaned = attempt("deleting the rows of a write the disk could not hold", [&] { cleanUp(c); });
    attempt("giving free catalogue pages back", [&] { giveBackFreePages(c); });
    truncateCatalogueLog(c);
    if (!cleaned) {
        // The log took the room the deletion needed; it is empty now.
        attempt("deleting the rows of a write the disk could not hold", [&] { cleanUp(c); });
        attempt("giving free catalogue pages back", [&] { giveBackFreePages(c); });
        truncateCatalogueLog(c);
    }
}

bool convertToIncrementalVacuum(DbConnection &c)
{
    const CatalogueSpaceUse use = catalogueSpaceUse(c);
    if (use.incremental || pragmaValue(c, "auto_vacuum") != 0)
        return false;
    // The rebuild writes the live pages twice (a temporary copy, then the log) before the old
    // file shrinks.
    const qint64 live = (use.pages - use.freePages) * use.pageSize;
    const qint64 free = freeDiskBytes(c.path());
    if (free >= 0 && free < 2 * live + 64 * 1024 * 1024)
        return false;
    c.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
    c.exec(QStringLiteral("VACUUM"));
    truncateCatalogueLog(c);
    return true;
}

} // namespace telvora
