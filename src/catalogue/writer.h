#pragma once
// The generation writer: a catalogue (one playlist, one kind) is replaced as a whole. New rows
// go in under a new generation while readers keep the current one; one commit transaction then
// drops older generations, builds the search range and the category counts and points the
// catalogue's row at the new generation.
//
// At most one writer of one catalogue is open at a time in the process: a writer holds a
// CatalogueWriteLease from create to close. Without it two writers would take the same
// generation and the loser's abort would delete the winner's rows.

#include "catalogue/kinds.h"
#include "catalogue/records.h"
#include "catalogue/sqlite_db.h"

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace telvora {

inline constexpr int kCatalogueWriterBatch = 2000;
// Most items of one streamed catalogue, far above any real one: an answer that never ends
// fails there instead of filling the disk.
inline constexpr qint64 kMaxCatalogueItems = 2'000'000;
// While a writer runs, the write-ahead log is copied back into the database once it holds this
// many pages (64 MiB of 4 KiB pages), so an import of any size keeps the log that small.
inline constexpr int kWriterCheckpointPages = 16384;
// Channel lists of this many channels or more are written in a background worker.
inline constexpr int kChannelListWorkerThreshold = 500;

// Where a write goes. A plain value that can be handed to a worker.
struct CatalogueTarget {
    QString dbPath;
    CatalogueKindDb kind;
    QString playlist;
    // Tests make it small.
    int checkpointPages = kWriterCheckpointPages;

    // Takes the store's database path; fails with a state error before storage start-up.
    CatalogueTarget(CatalogueKindDb kind, const QString &playlist);
    CatalogueTarget(const QString &dbPath, CatalogueKindDb kind, const QString &playlist);
    static CatalogueTarget forChannels(const QString &playlist);

    // The insert statement of the kind; the guide fails with "A guide has no items.".
    QString insertSql() const;
    // The values bound to insertSql for one record; a record of another kind (or none) fails
    // with "Not a catalogue item." before anything is bound.
    std::vector<DbValue> rowValues(const CatalogueRecord &record, qint64 gen, qint64 pos) const;
    // Fails like rowValues when the record does not belong in this target.
    void checkRecord(const CatalogueRecord &record) const;
};

// The right to write one catalogue (database path, playlist, kind). Copies share one hold;
// the hold ends at release() or when the last copy is gone.
class CatalogueWriteLease {
public:
    CatalogueWriteLease() = default;
    bool isHeld() const;
    void release();

private:
    friend struct CatalogueWriteGuard;
    struct State;
    std::shared_ptr<State> m_state;
};

// Completes when the caller holds the catalogue's lease; never blocks the calling thread.
QFuture<CatalogueWriteLease> acquireCatalogueWriteLease(const CatalogueTarget &target);
// The lease when it is free now, else none.
std::optional<CatalogueWriteLease> tryAcquireCatalogueWriteLease(const CatalogueTarget &target);
// Waits for the lease. On the UI thread it never waits: a busy lease fails with a state error.
CatalogueWriteLease waitForCatalogueWriteLease(const CatalogueTarget &target);

class CatalogueWriter {
public:
    // Takes the lease (waitForCatalogueWriteLease), opens its own connection (8192 KiB), reads
    // the current generation and reserves the next one above every generation in the table.
    static std::unique_ptr<CatalogueWriter> create(const CatalogueTarget &target);
    // The same with a lease the caller already holds (it is released when the writer closes).
    static std::unique_ptr<CatalogueWriter> create(const CatalogueTarget &target, CatalogueWriteLease lease);
    // A writer dropped while open aborts.
    ~CatalogueWriter();
    CatalogueWriter(const CatalogueWriter &) = delete;
    CatalogueWriter &operator=(const CatalogueWriter &) = delete;

    // Records in display order; every kCatalogueWriterBatch records are written in their own
    // transaction. A failed write keeps the records in the buffer.
    void add(const CatalogueRecord &record);
    // Makes the new generation current; returns the number of rows. Closes the writer, also on
    // failure, which leaves the current generation as it was.
    qint64 commit();
    // Drops the rows written under the new generation (errors ignored) and closes.
    void abort();

    const CatalogueTarget &target() const { return m_target; }
    qint64 current() const { return m_current; }
    qint64 next() const { return m_next; }
    qint64 nextPos() const { return m_nextPos; }
    int buffered() const { return int(m_buffer.size()); }
    bool isClosed() const { return m_closed; }

private:
    CatalogueWriter(const CatalogueTarget &target, CatalogueWriteLease lease);
    void open();
    void flush();
    void close();

    CatalogueTarget m_target;
    CatalogueWriteLease m_lease;
    std::unique_ptr<DbConnection> m_connection;
    std::optional<DbStatement> m_insert;
    std::vector<CatalogueRecord> m_buffer;
    qint64 m_current = 0;
    qint64 m_next = 0;
    qint64 m_nextPos = 0;
    bool m_nextSet = false;
    bool m_closed = false;
};

// One call: create, add every record, commit; any failure aborts and propagates. Blocking: for
// workers, or the UI thread with a lease it already holds.
qint64 writeCatalogueItems(const CatalogueTarget &target, const std::vector<CatalogueRecord> &records);
qint64 writeCatalogueItems(const CatalogueTarget &target, const std::vector<CatalogueRecord> &records,
                           CatalogueWriteLease lease);
std::vector<CatalogueRecord> catalogueRecords(const std::vector<ChannelPtr> &channels);

// Completes when the channels are the playlist's live catalogue. From kChannelListWorkerThreshold
// channels the write runs in a worker; below, on the calling (UI) thread once the lease is free,
// which it awaits without blocking.
QCoro::Task<> writeChannelList(QString playlist, std::vector<ChannelPtr> channels);

// Fills the search range of a generation when it has none, then drops the ranges below keepFrom
// (or below gen - 1). Runs inside the caller's transaction.
void buildSearchRange(DbConnection &connection, CatalogueKindDb kind, const QString &playlist, qint64 gen,
                      std::optional<qint64> keepFrom = std::nullopt);
// Deletes the search ranges (and their full-text rows) of the generations below `below`, or all.
void dropSearchRanges(DbConnection &connection, CatalogueKindDb kind, const QString &playlist,
                      std::optional<qint64> below = std::nullopt);

} // namespace telvora
