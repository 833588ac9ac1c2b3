/*
 * Replaces a damaged catalogue file while the program runs. A failing statement reports its code,
 * the watch sets a pending flag and queues the rebuild to its own thread, and the rebuild deletes
 * the files and reopens the store once nobody else uses them. The mutex guards the flag and the
 * counters, which other threads read; the open gate keeps connections from being made during the
 * deletion. While the flag is set, workers get no new connections, so the number of open ones can
 * only fall towards the point where the rebuild may go ahead.
 */
#include "catalogue/catalogue_damage.h"

#include "base/workers.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/db_list.h"
#include "catalogue/reader.h"
#include "catalogue/schema.h"
#include "catalogue/stored_catalogue_lists.h"

#include <QCoreApplication>
#include <QFile>

#include <qcoro/qcorosignal.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace telvora {

namespace {

// How often a rebuild that waits for the other connections of this process looks again.
constexpr int kRebuildRetryMs = 100;

// Connections being made hold this shared, and the rebuild takes it exclusively while it counts
// connections and deletes files.
std::shared_mutex &openGate()
{
    // Never destroyed, like the open connections it guards.
    static auto *gate = new std::shared_mutex;
    return *gate;
}

bool isDamageCode(int code)
{
    // The low byte of an extended SQLite code is its primary code: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xff gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A lock of another process on any byte of the file; none when it is missing.
bool lockedElsewhere(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    // Asking about a write lock finds read locks as well as write locks, since it conflicts with
    // both. A length of 0 from offset 0 covers the file to its end.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    // A probe that cannot be made counts as held: a file that might be in use is never deleted.
    const bool held = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace

bool otherProcessHoldsCatalogue(const QString &dbPath)
{
    return lockedElsewhere(dbPath) || lockedElsewhere(dbPath + QStringLiteral("-shm"));
}

CatalogueDamageWatch::CatalogueDamageWatch() : m_retry(this)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRebuildRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { rebuildNow(); });
}

CatalogueDamageWatch &CatalogueDamageWatch::instance()
{
    static CatalogueDamageWatch *watch = [] {
        auto *made = new CatalogueDamageWatch;
        // The first caller may be a worker. Without the move, the queued rebuilds would go to that
        // worker's thread; the retry timer moves along as a child.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *watch;
}

bool CatalogueDamageWatch::takeUntoldRebuild()
{
    std::lock_guard lock(m_mutex);
    if (m_untold == 0)
        return false;
    --m_untold;
    return true;
}

bool CatalogueDamageWatch::rebuildPending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

quint64 CatalogueDamageWatch::rebuilds() const
{
    std::lock_guard lock(m_mutex);
    return m_rebuilds;
}

void CatalogueDamageWatch::requestRebuild()
{
    {
        std::lock_guard lock(m_mutex);
        // Many statements can fail on the same damage; the first one queues the rebuild and the
        // rest return here.
        if (m_pending)
            return;
        m_pending = true;
    }
    QMetaObject::invokeMethod(this, [this] { rebuildNow(); }, Qt::QueuedConnection);
}

void CatalogueDamageWatch::dropPendingRebuild()
{
    std::lock_guard lock(m_mutex);
    m_pending = false;
}

void CatalogueDamageWatch::forget()
{
    std::lock_guard lock(m_mutex);
    m_pending = false;
    m_untold = 0;
}

void CatalogueDamageWatch::finishRebuild()
{
    {
        // The lock ends before the signal is emitted: a directly connected slot may call
        // takeUntoldRebuild, which locks the same non-recursive mutex.
        std::lock_guard lock(m_mutex);
        m_pending = false;
        ++m_untold;
        ++m_rebuilds;
    }
    // Lists of the old file name generations the new one numbers again from 1.
    catalogueListCaches().clear();
    dropCachedCataloguePages();
    Q_EMIT rebuilt();
}

void CatalogueDamageWatch::rebuiltAtOpen()
{
    finishRebuild();
}

CatalogueRebuild CatalogueDamageWatch::rebuildNow()
{
    // A queued call or a retry tick can arrive after the flag was dropped, and then nothing may be
    // deleted.
    if (!rebuildPending())
        return CatalogueRebuild::notDone;
    CatalogueStore &store = catalogueStore();
    const QString path = store.databasePath();
    const auto settle = [this] {
        std::lock_guard lock(m_mutex);
        m_pending = false;
    };
    const auto reopen = [&store, &path] {
        store.setDatabase(openCatalogueConnection(path, kUiCacheKiB, catalogueTimeouts().uiBusyMs.load()), path);
    };
    if (path.isEmpty()) {
        settle();
        return CatalogueRebuild::notDone;
    }
    // Its thread reads the same file; it starts again with the next search.
    stopCatalogueReader();
    {
        std::unique_lock gate(openGate());
        // The store's own connection is allowed, since it is closed below. With it open and a
        // count of 3, two others remain, so the timer tries again in 100 ms. The flag stays set
        // meanwhile, which keeps workers refused.
        const int own = store.uiConnection() ? 1 : 0;
        if (DbConnection::openCount(path) > own) {
            m_retry.start();
            return CatalogueRebuild::waiting;
        }
        // Closed before the probe, which opens and closes the file itself and would drop this
        // connection's locks.
        store.m_uiConnection.reset();
        if (otherProcessHoldsCatalogue(path)) {
            // Released before reopening, because making a connection holds the gate shared and
            // this thread would otherwise wait for itself.
            gate.unlock();
            qCWarning(lcCatalogue, "the catalogue file is damaged, but another process has it open; it stays as it is");
            settle();
            try {
                reopen();
            } catch (const std::exception &e) {
                qCWarning(lcCatalogue, "the catalogue could not be opened again (%s)", e.what());
            }
            return CatalogueRebuild::notDone;
        }
        qCWarning(lcCatalogue, "the catalogue file is damaged; it is made again");
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    }
    // Cleared before the attempt to open, so a failure there does not leave workers refused.
    settle();
    try {
        reopen();
    } catch (const std::exception &e) {
        // Every read fails until the next start, which opens it again.
        qCWarning(lcCatalogue, "the remade catalogue could not be opened (%s)", e.what());
        return CatalogueRebuild::notDone;
    }
    finishRebuild();
    return CatalogueRebuild::rebuilt;
}

void noteCatalogueError(const QString &path, int code)
{
    // Errors such as a busy database, and damage in a file other than the store's current one, end
    // here.
    if (!isDamageCode(code) || path.isEmpty() || path != catalogueStore().databasePath())
        return;
    CatalogueDamageWatch::instance().requestRebuild();
}

bool catalogueOpenRefused()
{
    // The UI thread is exempt because it is the one that reopens the store.
    return !onUiThread() && CatalogueDamageWatch::instance().rebuildPending();
}

std::shared_lock<std::shared_mutex> holdCatalogueOpenGate()
{
    return std::shared_lock(openGate());
}

QCoro::Task<bool> rebuildDamagedCatalogueNow()
{
    CatalogueDamageWatch &watch = CatalogueDamageWatch::instance();
    for (;;) {
        const CatalogueRebuild result = watch.rebuildNow();
        if (result != CatalogueRebuild::waiting)
            co_return result == CatalogueRebuild::rebuilt;
        // Awaiting a timer instead of blocking keeps the event loop running, so work on this
        // thread that still holds a connection can finish and close it.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(kRebuildRetryMs);
        auto elapsed = qCoro(&pause, &QTimer::timeout);
        co_await elapsed;
    }
}

} // namespace telvora
