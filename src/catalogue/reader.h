#pragma once
// The catalogue reader: one long-lived thread ("catalogue reader") with its own read connection
// that runs searches for the UI thread and answers numbered requests with their rows. It starts
// with the first read, stops after a minute without requests, when the app goes to the
// background and when the database is reopened. When it fails, the read runs on the UI
// connection instead.

#include "catalogue/ranking.h"
#include "catalogue/sqlite_db.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

template <typename T>
class QPromise;

namespace telvora {

using CatalogueRows = std::vector<DbRow>;

// Client to worker.
struct ReaderRequest {
    qint64 id = 0;
    QString sql;
    std::vector<DbValue> params;
    RankingContextPtr ranking;
};

// Worker to client: rows, or none and the failure's text.
struct ReaderReply {
    qint64 id = 0;
    std::optional<CatalogueRows> rows;
    std::optional<QString> error;
};

// The reader stops after this long without a request; tests shorten it.
inline constexpr int kCatalogueReaderIdleMs = 60'000;
int catalogueReaderIdleMs();
void setCatalogueReaderIdleMs(int ms);

struct ReaderLink;

// The worker's entry: opens the connection, announces itself and serves requests until the
// link closes. Runs on the reader thread.
void readerWorkerMain(const std::shared_ptr<ReaderLink> &link, const QString &dbPath);

// The client side, on the UI thread. Requests are served one at a time, in order.
class CatalogueReader : public QObject {
    Q_OBJECT
public:
    // Starts the worker, which opens dbPath (cache 4096 KiB, worker busy time-out).
    explicit CatalogueReader(const QString &dbPath, QObject *parent = nullptr);
    ~CatalogueReader() override;

    const QString &dbPath() const { return m_dbPath; }
    bool isStopped() const { return m_stopped; }
    // True once the worker has opened its connection.
    bool isReady() const { return m_ready; }
    qint64 nextId() const { return m_nextId; }
    int pendingCount() const { return int(m_pending.size()); }

    // The rows of one SELECT. A stopped reader fails with the state error "stopped"; a failing
    // statement with a state error of its text; a worker that could not start with
    // "catalogue reader: " and its error.
    QFuture<CatalogueRows> query(const QString &sql, const std::vector<DbValue> &params,
                                 const RankingContextPtr &ranking = {});

    // Returns at once: the running statement is interrupted, the worker told to end, and every
    // pending request fails with "stopped". Replies that arrive later are dropped.
    void stop();

private:
    friend void readerWorkerMain(const std::shared_ptr<ReaderLink> &link, const QString &dbPath);
    void onReady();
    void onReply(ReaderReply reply);
    void onFatal(const QStringList &error);
    void failAll(const QString &message);

    QString m_dbPath;
    std::shared_ptr<ReaderLink> m_link;
    std::map<qint64, std::unique_ptr<QPromise<CatalogueRows>>> m_pending;
    qint64 m_nextId = 0;
    bool m_ready = false;
    bool m_stopped = false;
};

// Runs one query on the reader, falling back to the UI connection when the reader fails
// (while that connection is open on the same database). When the file was opened again in
// between (made again over damage), the read fails as damaged instead. UI thread only.
QCoro::Task<CatalogueRows> runCatalogueRead(QString sql, std::vector<DbValue> params, RankingContextPtr ranking = {});

// Test seam: awaited on the UI thread after a read failed on the reader and before it is tried
// on the UI connection, so that a test can act in between. Empty to remove it.
void setCatalogueReadRetrySeamForTests(std::function<QCoro::Task<>()> seam);

// Cancels the idle timer and stops the current reader.
void stopCatalogueReader();

// The current reader, or null (tests and tools).
CatalogueReader *currentCatalogueReader();
// Reader threads that have not ended yet, stopped ones included (tests and tools).
int runningCatalogueReaderThreads();

} // namespace telvora
