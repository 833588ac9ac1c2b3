#include "catalogue/reader.h"

#include "base/errors.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/schema.h"
#include "catalogue/search_blocks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace telvora {

namespace {

std::atomic<int> g_idleMs{kCatalogueReaderIdleMs};
std::atomic<int> g_runningThreads{0};

// The reader maps at most this much of the database file.
constexpr qint64 kReaderMapBytes = 256LL * 1024 * 1024;

// Statements check for a stop every this many virtual-machine steps.
constexpr int kStopCheckSteps = 1000;

const QString kStopped = QStringLiteral("stopped");

template <typename T>
QFuture<T> failedFuture(const QString &message)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(std::make_exception_ptr(StateError(message)));
    promise.finish();
    return future;
}

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

} // namespace

// The two channels between client and worker: requests go down a queue, messages come back as
// queued calls on the client. Closing the link cuts both ways at once.
struct ReaderLink {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<ReaderRequest> requests;
    std::atomic<bool> closed{false};
    sqlite3 *db = nullptr; // the worker's connection while it is open
    QPointer<CatalogueReader> client;

    // Delivers a message on the client's thread unless the link was closed; a stopped client
    // never sees a late message.
    template <typename Fn>
    void post(Fn fn)
    {
        std::lock_guard lock(mutex);
        if (closed || !client)
            return;
        QMetaObject::invokeMethod(
            client.data(),
            [client = client, fn = std::move(fn)]() mutable {
                if (client && !client->isStopped())
                    fn(*client);
            },
            Qt::QueuedConnection);
    }

    void close()
    {
        std::lock_guard lock(mutex);
        closed = true;
        requests.clear();
        if (db)
            sqlite3_interrupt(db);
        wake.notify_all();
    }

    std::optional<ReaderRequest> next()
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return closed || !requests.empty(); });
        if (closed)
            return std::nullopt;
        ReaderRequest request = std::move(requests.front());
        requests.pop_front();
        return request;
    }
};

int catalogueReaderIdleMs()
{
    return g_idleMs.load();
}

void setCatalogueReaderIdleMs(int ms)
{
    g_idleMs = ms;
}

int runningCatalogueReaderThreads()
{
    return g_runningThreads.load();
}

// ---- worker ----

namespace {

int stopRequested(void *link)
{
    return static_cast<ReaderLink *>(link)->closed.load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

void readerWorkerMain(const std::shared_ptr<ReaderLink> &link, const QString &dbPath)
{
    std::unique_ptr<DbConnection> connection;
    try {
        connection = openCatalogueConnection(dbPath, kReaderCacheKiB);
    } catch (...) {
        const QString error = failureText(std::current_exception());
        link->post([error](CatalogueReader &client) { client.onFatal({error, QString()}); });
        return;
    }
    // Searches read rows all over the file; mapping it spares a system call and a copy per page
    // that the small page cache misses. The mapped pages are the system's file cache, not ours.
    try {
        connection->exec(QStringLiteral("PRAGMA mmap_size = ") + QString::number(kReaderMapBytes));
    } catch (const DatabaseError &e) {
        // Plain reads then.
        qCDebug(lcCatalogue, "the catalogue reader could not map the file (%s)", e.what());
    }
    try {
        registerSearchBlockFunctions(*connection);
    } catch (const DatabaseError &e) {
        // Searches then walk the rows instead of the blocks.
        qCWarning(lcCatalogue, "the name block search could not be registered (%s)", e.what());
    }
    {
        std::lock_guard lock(link->mutex);
        link->db = connection->handle();
    }
    // A statement started just after a stop still ends at its next check.
    sqlite3_progress_handler(connection->handle(), kStopCheckSteps, stopRequested, link.get());
    link->post([](CatalogueReader &client) { client.onReady(); });

    // A search sends the same context with each of its statements; the functions registered
    // for it already read it.
    RankingContextPtr registered;
    while (std::optional<ReaderRequest> request = link->next()) {
        ReaderReply reply;
        reply.id = request->id;
        try {
            if (request->ranking && request->ranking != registered) {
                registered.reset();
                registerRankingFunctions(*connection, request->ranking);
                registered = request->ranking;
            }
            reply.rows = connection->query(request->sql, request->params);
        } catch (...) {
            reply.rows.reset();
            const QString text = failureText(std::current_exception());
            if (!text.isEmpty())
                reply.error = text;
        }
        link->post([reply = std::move(reply)](CatalogueReader &client) mutable { client.onReply(std::move(reply)); });
    }

    {
        std::lock_guard lock(link->mutex);
        link->db = nullptr;
    }
    connection.reset();
}

// ---- client ----

CatalogueReader::CatalogueReader(const QString &dbPath, QObject *parent)
    : QObject(parent), m_dbPath(dbPath), m_link(std::make_shared<ReaderLink>())
{
    m_link->client = this;
    std::shared_ptr<ReaderLink> link = m_link;
    QThread *thread = QThread::create([link, dbPath] {
        readerWorkerMain(link, dbPath);
        g_runningThreads.fetch_sub(1);
    });
    thread->setObjectName(QStringLiteral("catalogue reader"));
    // The thread outlives a stopped client: it ends by itself and is deleted on this thread.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    g_runningThreads.fetch_add(1);
    thread->start();
}

CatalogueReader::~CatalogueReader()
{
    stop();
}

QFuture<CatalogueRows> CatalogueReader::query(const QString &sql, const std::vector<DbValue> &params,
                                              const RankingContextPtr &ranking)
{
    if (m_stopped)
        return failedFuture<CatalogueRows>(kStopped);
    const qint64 id = m_nextId++;
    auto promise = std::make_unique<QPromise<CatalogueRows>>();
    QFuture<CatalogueRows> future = promise->future();
    promise->start();
    m_pending.emplace(id, std::move(promise));
    {
        // The worker takes requests once its connection is open, so a request sent before the
        // handshake simply waits for it; a failed start fails it with the start's error.
        std::lock_guard lock(m_link->mutex);
        m_link->requests.push_back(ReaderRequest{id, sql, params, ranking});
        m_link->wake.notify_one();
    }
    return future;
}

void CatalogueReader::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_link->close();
    failAll(kStopped);
}

void CatalogueReader::onReady()
{
    m_ready = true;
}

void CatalogueReader::onReply(ReaderReply reply)
{
    auto it = m_pending.find(reply.id);
    if (it == m_pending.end())
        return;
    std::unique_ptr<QPromise<CatalogueRows>> promise = std::move(it->second);
    m_pending.erase(it);
    if (reply.rows) {
        promise->addResult(std::move(*reply.rows));
    } else {
        promise->setException(
            std::make_exception_ptr(StateError(reply.error.value_or(QStringLiteral("read failed")))));
    }
    promise->finish();
}

void CatalogueReader::onFatal(const QStringList &error)
{
    m_stopped = true;
    m_link->close();
    failAll(QStringLiteral("catalogue reader: ") + error.value(0));
}

void CatalogueReader::failAll(const QString &message)
{
    std::map<qint64, std::unique_ptr<QPromise<CatalogueRows>>> pending;
    pending.swap(m_pending);
    for (auto &[id, promise] : pending) {
        promise->setException(std::make_exception_ptr(StateError(message)));
        promise->finish();
    }
}

// ---- process-wide reader ----

namespace {

struct ReaderSlot {
    CatalogueReader *current = nullptr;
    QPointer<QTimer> idle;
};

ReaderSlot &slot()
{
    static ReaderSlot s;
    return s;
}

void forgetCurrent()
{
    ReaderSlot &s = slot();
    if (!s.current)
        return;
    CatalogueReader *reader = s.current;
    s.current = nullptr;
    reader->stop();
    // A read of it may still be unwinding on this thread.
    reader->deleteLater();
}

void cancelIdle()
{
    if (slot().idle)
        slot().idle->stop();
}

// The idle time-out runs only while nothing is pending, so a long search is never stopped (and
// rerun on the UI thread) because the time-out began with an earlier query.
void armIdleWhenQuiet()
{
    ReaderSlot &s = slot();
    if (!s.current || s.current->pendingCount() > 0)
        return;
    if (!s.idle) {
        s.idle = new QTimer(QCoreApplication::instance());
        s.idle->setSingleShot(true);
        QObject::connect(s.idle, &QTimer::timeout, [] { stopCatalogueReader(); });
    }
    s.idle->start(catalogueReaderIdleMs());
}

std::function<QCoro::Task<>()> &retrySeam()
{
    static std::function<QCoro::Task<>()> seam;
    return seam;
}

CatalogueReader &readerFor(const QString &path)
{
    ReaderSlot &s = slot();
    if (!s.current || s.current->dbPath() != path || s.current->isStopped()) {
        forgetCurrent();
        s.current = new CatalogueReader(path);
    }
    return *s.current;
}

} // namespace

CatalogueReader *currentCatalogueReader()
{
    return slot().current;
}

void setCatalogueReadRetrySeamForTests(std::function<QCoro::Task<>()> seam)
{
    retrySeam() = std::move(seam);
}

void stopCatalogueReader()
{
    cancelIdle();
    forgetCurrent();
}

QCoro::Task<CatalogueRows> runCatalogueRead(QString sql, std::vector<DbValue> params, RankingContextPtr ranking)
{
    const QString path = catalogueStore().databasePath();
    if (path.isEmpty())
        throw StateError(QStringLiteral("The catalogue database is not open."));
    // A file made again at the same path holds other rows: only the file the read started on
    // may answer it.
    const quint64 opening = catalogueStore().opening();
    std::exception_ptr failure;
    try {
        CatalogueReader &reader = readerFor(path);
        cancelIdle();
        QFuture<CatalogueRows> answer = reader.query(sql, params, ranking);
        CatalogueRows rows = co_await answer;
        armIdleWhenQuiet();
        co_return rows;
    } catch (...) {
        failure = std::current_exception();
    }
    armIdleWhenQuiet();
    if (retrySeam()) {
        QCoro::Task<> held = retrySeam()();
        co_await held;
    }
    if (catalogueStore().databasePath() != path)
        std::rethrow_exception(failure);
    // After start-up the file is opened again only over damage, which this read may have met:
    // made again, it would answer from the new, empty file.
    if (catalogueStore().opening() != opening)
        throw DatabaseError(QStringLiteral("The catalogue file was damaged and opened again during the read."), SQLITE_CORRUPT);
    DbConnection *ui = catalogueStore().uiConnection();
    if (!ui)
        std::rethrow_exception(failure);
    qCDebug(lcCatalogue, "a catalogue read failed on the reader; it runs on the UI connection");
    if (ranking)
        registerRankingFunctions(*ui, ranking);
    co_return ui->query(sql, params);
}

} // namespace telvora
