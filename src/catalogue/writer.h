#pragma once
// The generation writer: a catalogue (one playlist, one kind) is replaced as a whole. New rows
// go in under a new generation while readers keep the current one; one commit transaction then
// drops older generations, builds the search range and the category counts and points the
// catalogue's row at the new generation.
//
// At most one writer of one catalogue is open at a time in the process: a writer holds a
// CatalogueWriteLease from create to close. Across processes (the app and the tool) writers
// may run side by side: each reserves its own generation in the database (writer_claims.h), so
// none ever writes or deletes another's rows, and a commit never puts back an older import over
// a newer one that was saved first.

#include "catalogue/kinds.h"
#include "catalogue/records.h"
#include "catalogue/sqlite_db.h"
#include "catalogue/writer_claims.h"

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
// The failure of a commit whose catalogue a newer import replaced meanwhile.
inline constexpr char kSupersededWriteText[] = "A newer import of this catalogue was saved first.";

// Where a write goes. A plain value that can be handed to a worker.
struct CatalogueTarget {
    QString dbPath;
    CatalogueKindDb kind;
    QString playlist;
    // Tests make it small. With little free disk the writer checkpoints sooner still.
    int checkpointPages = kWriterCheckpointPages;
    // When set, the file may not grow beyond this many pages: tests fill the "disk" with it.
    int maxPages = 0;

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
    // the current generation and reserves the next one above every generation present or
    // reserved by another writer.
    static std::unique_ptr<CatalogueWriter> create(const CatalogueTarget &target);
    // The same with a lease the caller already holds (it is released when the writer closes).
    static std::unique_ptr<CatalogueWriter> create(const CatalogueTarget &target, CatalogueWriteLease lease);
    // A writer dropped while open aborts.
    ~CatalogueWriter();
    CatalogueWriter(const CatalogueWriter &) = delete;
    CatalogueWriter &operator=(const CatalogueWriter &) = delete;

    // Records in display order; every kCatalogueWriterBatch records are written in their own
    // transaction. A failed write keeps the records in the buffer; a full disk instead deletes
    // what was written, gives the room back and closes the writer (CatalogueDiskFullError).
    void add(const CatalogueRecord &record);
    // Makes the new generation current and deletes every other generation but the one it
    // replaces and those of running writers; returns the number of rows. Then free pages go
    // back to the disk and the log is truncated. Closes the writer, also on failure, which
    // deletes this writer's rows and leaves the current generation as it was. When a newer
    // import of the catalogue was saved meanwhile (another process), it fails with
    // kSupersededWriteText and leaves that one current.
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
    void applyLogBound();
    void deleteOwnRows(DbConnection &connection);
    [[noreturn]] void failForFullDisk();
    [[noreturn]] void failCommit(std::exception_ptr failure);

    CatalogueTarget m_target;
    CatalogueWriteLease m_lease;
    std::unique_ptr<DbConnection> m_connection;
    GenerationClaim m_claim;
    int m_logBound = 0;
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
