// The process-wide guard of catalogue writers: one lease per (database, playlist, kind); waiters
// are served in arrival order. A waiter's promise is fulfilled by whichever thread releases, so
// waiting needs no event loop in the holder's thread.

#include "catalogue/writer.h"

#include "base/workers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QThread>

#include <deque>
#include <mutex>

namespace telvora {

// Hands out one lease at a time per key and queues further requests as promises. Copies of a lease
// share one State; its release, called explicitly or by the destructor once the last copy is gone,
// runs handOff, which moves the key to the first waiter or frees it. The key stays in held
// throughout a hand-over, so a newcomer cannot overtake the queue. The functions at the end turn a
// target into a key and acquire by future, at once or by blocking.
struct CatalogueWriteLease::State {
    QString key;
    std::atomic<bool> released{false};
    ~State();
    void release();
};

struct CatalogueWriteGuard {
    using Waiter = std::shared_ptr<QPromise<CatalogueWriteLease>>;

    std::mutex mutex;
    QSet<QString> held;
    // A queue exists only while its key is in held; handOff erases it with its last waiter.
    QHash<QString, std::deque<Waiter>> waiters;

    static CatalogueWriteGuard &instance()
    {
        static CatalogueWriteGuard guard;
        return guard;
    }

    static CatalogueWriteLease makeLease(const QString &key)
    {
        CatalogueWriteLease lease;
        lease.m_state = std::make_shared<CatalogueWriteLease::State>();
        lease.m_state->key = key;
        return lease;
    }

    std::optional<CatalogueWriteLease> tryAcquire(const QString &key)
    {
        std::lock_guard lock(mutex);
        if (held.contains(key))
            return std::nullopt;
        held.insert(key);
        return makeLease(key);
    }

    QFuture<CatalogueWriteLease> acquire(const QString &key)
    {
        auto promise = std::make_shared<QPromise<CatalogueWriteLease>>();
        promise->start();
        QFuture<CatalogueWriteLease> future = promise->future();
        {
            std::lock_guard lock(mutex);
            if (held.contains(key)) {
                waiters[key].push_back(promise);
                return future;
            }
            held.insert(key);
        }
        // Done outside the lock: finishing may drop the lease, and its release enters handOff,
        // which locks the same non-recursive mutex.
        promise->addResult(makeLease(key));
        promise->finish();
        return future;
    }

    // Passes the hold to the first waiter, or frees the key. A waiter that went away (nobody
    // left to take the result) drops its lease at once, which passes the hold on again.
    void handOff(const QString &key)
    {
        Waiter next;
        {
            std::lock_guard lock(mutex);
            auto it = waiters.find(key);
            if (it == waiters.end() || it->empty()) {
                if (it != waiters.end())
                    waiters.erase(it);
                held.remove(key);
                return;
            }
            next = it->front();
            it->pop_front();
            if (it->empty())
                waiters.erase(it);
        }
        // If nobody holds the future any more, the last copy dies as this function returns, and
        // State's destructor calls handOff for the next waiter, nested in this call.
        CatalogueWriteLease lease = makeLease(key);
        next->addResult(lease);
        next->finish();
    }
};

CatalogueWriteLease::State::~State()
{
    release();
}

void CatalogueWriteLease::State::release()
{
    // Only the first release gets through; a second would hand the key on while its next holder
    // still has it.
    if (!released.exchange(true))
        CatalogueWriteGuard::instance().handOff(key);
}

bool CatalogueWriteLease::isHeld() const
{
    return m_state && !m_state->released.load();
}

void CatalogueWriteLease::release()
{
    if (m_state)
        m_state->release();
}

namespace {

QString leaseKey(const CatalogueTarget &target)
{
    // The cleaned absolute path gives "x/../a.db" and "a.db" the same key.
    return QDir::cleanPath(QFileInfo(target.dbPath).absoluteFilePath()) + QChar(0x1f) + kindName(target.kind) +
           QChar(0x1f) + target.playlist;
}

} // namespace

QFuture<CatalogueWriteLease> acquireCatalogueWriteLease(const CatalogueTarget &target)
{
    return CatalogueWriteGuard::instance().acquire(leaseKey(target));
}

std::optional<CatalogueWriteLease> tryAcquireCatalogueWriteLease(const CatalogueTarget &target)
{
    return CatalogueWriteGuard::instance().tryAcquire(leaseKey(target));
}

CatalogueWriteLease waitForCatalogueWriteLease(const CatalogueTarget &target)
{
    // The UI thread never blocks here: a busy key throws instead.
    if (onUiThread()) {
        if (std::optional<CatalogueWriteLease> lease = tryAcquireCatalogueWriteLease(target))
            return *lease;
        throw StateError(QStringLiteral("The catalogue is being written."));
    }
    QFuture<CatalogueWriteLease> future = acquireCatalogueWriteLease(target);
    future.waitForFinished();
    // The copy returned keeps State alive when the future goes.
    return future.result();
}

} // namespace telvora
