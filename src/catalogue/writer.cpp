#include "catalogue/writer.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/workers.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/schema.h"
#include "catalogue/search_blocks.h"

#include <qcoro/qcorofuture.h>

namespace telvora {

namespace {

const QString kNotAnItem = QStringLiteral("Not a catalogue item.");

// Below this much free space the log is emptied before the commit's transaction, so that a
// commit the disk cannot hold is rolled back into a log that can be reused from its start.
constexpr qint64 kCommitRoomBytes = 256 * 1024 * 1024;

[[noreturn]] void noGuideItems()
{
    throw StateError(QStringLiteral("A guide has no items."));
}

template <typename Ptr>
const Ptr &recordOf(const CatalogueRecord &record)
{
    const Ptr *p = std::get_if<Ptr>(&record);
    if (!p || !*p)
        throw ArgumentError(kNotAnItem);
    return *p;
}

} // namespace

// ---- CatalogueTarget ----

CatalogueTarget::CatalogueTarget(CatalogueKindDb kind, const QString &playlist)
    : dbPath(catalogueStore().databasePath()), kind(kind), playlist(playlist), maxPages(catalogueStore().writerPageLimit())
{
    if (dbPath.isEmpty())
        throw StateError(QStringLiteral("The catalogue database is not open."));
}

CatalogueTarget::CatalogueTarget(const QString &dbPath, CatalogueKindDb kind, const QString &playlist)
    : dbPath(dbPath), kind(kind), playlist(playlist)
{
}

CatalogueTarget CatalogueTarget::forChannels(const QString &playlist)
{
    return CatalogueTarget(CatalogueKindDb::channels, playlist);
}

QString CatalogueTarget::insertSql() const
{
    switch (kind) {
    case CatalogueKindDb::channels:
        return QStringLiteral("INSERT INTO channels (playlist, gen, pos, name, name_lower, url, logo, category, "
                              "epg_stream_id, epg_channel_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    case CatalogueKindDb::movies:
        return QStringLiteral("INSERT INTO movies (playlist, gen, pos, id, name, name_lower, extension, poster, category, "
                              "rating, added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    case CatalogueKindDb::series:
        return QStringLiteral("INSERT INTO series (playlist, gen, pos, id, name, name_lower, cover, category, rating, "
                              "added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    case CatalogueKindDb::guide:
        break;
    }
    noGuideItems();
}

void CatalogueTarget::checkRecord(const CatalogueRecord &record) const
{
    switch (kind) {
    case CatalogueKindDb::channels: recordOf<ChannelPtr>(record); return;
    case CatalogueKindDb::movies: recordOf<FilmPtr>(record); return;
    case CatalogueKindDb::series: recordOf<SeriesPtr>(record); return;
    case CatalogueKindDb::guide: break;
    }
    noGuideItems();
}

std::vector<DbValue> CatalogueTarget::rowValues(const CatalogueRecord &record, qint64 gen, qint64 pos) const
{
    switch (kind) {
    case CatalogueKindDb::channels: {
        const Channel &c = *recordOf<ChannelPtr>(record);
        return {playlist, gen, pos, c.name(), c.nameLower(), c.url(), dbValue(c.logo()), dbValue(c.category()),
                dbValue(c.epgStreamId()), dbValue(c.epgChannelId())};
    }
    case CatalogueKindDb::movies: {
        const Film &f = *recordOf<FilmPtr>(record);
        return {playlist,         gen, pos, f.id(), f.name(), f.nameLower(), f.extension(), dbValue(f.poster()),
                dbValue(f.category()), dbValue(f.rating()), dbValue(f.addedMillis())};
    }
    case CatalogueKindDb::series: {
        const Series &s = *recordOf<SeriesPtr>(record);
        return {playlist, gen, pos, s.id(), s.name(), s.nameLower(), dbValue(s.cover()), dbValue(s.category()),
                dbValue(s.rating()), dbValue(s.addedMillis())};
    }
    case CatalogueKindDb::guide:
        break;
    }
    noGuideItems();
}

// ---- CatalogueWriter ----

CatalogueWriter::CatalogueWriter(const CatalogueTarget &target, CatalogueWriteLease lease)
    : m_target(target), m_lease(std::move(lease))
{
}

std::unique_ptr<CatalogueWriter> CatalogueWriter::create(const CatalogueTarget &target)
{
    return create(target, waitForCatalogueWriteLease(target));
}

std::unique_ptr<CatalogueWriter> CatalogueWriter::create(const CatalogueTarget &target, CatalogueWriteLease lease)
{
    std::unique_ptr<CatalogueWriter> writer(new CatalogueWriter(target, std::move(lease)));
    try {
        writer->open();
    } catch (...) {
        writer->close();
        throw;
    }
    return writer;
}

CatalogueWriter::~CatalogueWriter()
{
    abort();
}

void CatalogueWriter::open()
{
    m_connection = openCatalogueConnection(m_target.dbPath, kItemWriterCacheKiB);
    DbConnection &c = *m_connection;
    if (m_target.maxPages > 0)
        c.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(m_target.maxPages));
    applyLogBound();
    // Before anything is reserved: the guide kind fails here.
    m_insert.emplace(c.prepare(m_target.insertSql()));
    try {
        DbTransaction transaction(c);
        m_current = c.queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"),
                                   {m_target.playlist, kindName(m_target.kind)})
                        .value_or(0);
        m_claim = GenerationClaim::reserve(c, m_target.kind, m_target.playlist, m_current);
        transaction.commit();
    } catch (const DatabaseError &e) {
        m_claim.release();
        if (isDiskFullError(e))
            throw CatalogueDiskFullError();
        throw;
    }
    m_next = m_claim.gen();
    m_nextSet = true;
}

// Batches copy the log back into the file only once it is large: each one doing it would
// double the time, none doing it lets a long import fill the disk with the log. On a disk with
// little room the bound shrinks with it, so the log never takes the room the rows need.
void CatalogueWriter::applyLogBound()
{
    DbConnection &c = *m_connection;
    const qint64 pageSize = c.queryInteger(QStringLiteral("PRAGMA page_size")).value_or(4096);
    const int bound = checkpointBoundPages(m_target.dbPath, pageSize, m_target.checkpointPages);
    if (bound == m_logBound)
        return;
    m_logBound = bound;
    c.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(bound));
    c.exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(std::min<qint64>(8388608, bound * pageSize)));
}

void CatalogueWriter::deleteOwnRows(DbConnection &c)
{
    deleteGenerationInSteps(c, m_target.kind, m_target.playlist, m_next);
    DbTransaction transaction(c);
    c.execute(QStringLiteral("DELETE FROM ") + kindTable(m_target.kind) + QStringLiteral(" WHERE playlist = ? AND gen = ?"),
              {m_target.playlist, m_next});
    m_claim.forget(c);
    transaction.commit();
}

void CatalogueWriter::failForFullDisk()
{
    recoverFromFullDisk(*m_connection, [this](DbConnection &c) {
        deleteOwnRows(c);
        // What killed writers left of this catalogue takes room the next import needs.
        sweepDeadGenerations(c, m_target.kind, m_target.playlist);
    });
    close();
    throw CatalogueDiskFullError();
}

void CatalogueWriter::add(const CatalogueRecord &record)
{
    if (m_closed)
        throw StateError(QStringLiteral("The catalogue writer is closed."));
    m_target.checkRecord(record);
    m_buffer.push_back(record);
    if (int(m_buffer.size()) >= kCatalogueWriterBatch)
        flush();
}

void CatalogueWriter::flush()
{
    if (m_buffer.empty())
        return;
    qint64 pos = m_nextPos;
    if (belowCatalogueDiskFloor(m_target.dbPath))
        failForFullDisk();
    try {
        applyLogBound();
        DbTransaction transaction(*m_connection);
        for (const CatalogueRecord &record : m_buffer) {
            const std::vector<DbValue> values = m_target.rowValues(record, m_next, pos);
            m_insert->bindAll(values, DbStatement::TextBinding::untilStep);
            ++pos;
            m_insert->step();
        }
        m_insert->reset();
        transaction.commit();
    } catch (const DatabaseError &e) {
        m_insert->reset();
        if (isDiskFullError(e))
            failForFullDisk();
        throw;
    }
    // Positions advance only with a written batch, so a retried batch keeps its positions.
    m_nextPos = pos;
    m_buffer.clear();
}

qint64 CatalogueWriter::commit()
{
    if (m_closed)
        throw StateError(QStringLiteral("The catalogue writer is closed."));
    flush();
    DbConnection &c = *m_connection;
    const QString kind = kindName(m_target.kind);
    // With the default threshold back, the commit's COMMIT checkpoints what is left.
    c.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(std::min(1000, m_logBound)));
    try {
        // The generations this commit drops go first, a step at a time: a whole generation
        // deleted inside the commit would put all its pages in the log at once. The thinning
        // stops once another process commits; the sweep below then reads what to keep again.
        const qint64 before = currentGeneration(c, m_target.kind, m_target.playlist);
        if (before < m_next)
            thinGenerations(c, m_target.kind, m_target.playlist, before, {before, m_next});
        if (belowCatalogueDiskFloor(m_target.dbPath))
            throw CatalogueDiskFullError();
        if (const qint64 free = freeDiskBytes(m_target.dbPath); free >= 0 && free < kCommitRoomBytes)
            truncateCatalogueLog(c);
        c.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Read again under the write lock: another process may have saved an import since.
        const qint64 current = c.queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"),
                                              {m_target.playlist, kind})
                                   .value_or(0);
        if (current > m_next)
            throw StateError(QString::fromLatin1(kSupersededWriteText));
        // Everything but the generation readers may still hold and this one: older ones and
        // those of killed or failed writers.
        sweepGenerations(c, m_target.kind, m_target.playlist, {current, m_next});
        buildSearchRange(c, m_target.kind, m_target.playlist, m_next, current);
        recountCategories(c, m_target.kind, m_target.playlist, m_next);
        const qint64 now = appClock().nowMillis();
        c.execute(QStringLiteral("INSERT INTO catalogues (playlist, kind, gen, count, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (playlist, kind) DO UPDATE SET "
                                 "gen = excluded.gen, count = excluded.count, updated_at = excluded.updated_at"),
                  {m_target.playlist, kind, m_next, m_nextPos, now, now});
        m_claim.forget(c);
        c.exec(QStringLiteral("COMMIT"));
    } catch (const DatabaseError &e) {
        if (isDiskFullError(e))
            failForFullDisk();
        failCommit(std::current_exception());
    } catch (...) {
        failCommit(std::current_exception());
    }
    const qint64 rows = m_nextPos;
    reclaimAfterWrite(c);
    close();
    return rows;
}

void CatalogueWriter::failCommit(std::exception_ptr failure)
{
    DbConnection &c = *m_connection;
    if (c.inTransaction()) {
        try {
            c.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            qCWarning(lcCatalogue, "the rollback of a failed catalogue commit failed too; that failure is passed on");
            failure = std::current_exception();
        }
    }
    // A failed writer leaves nothing behind; what it cannot delete now, the next commit does.
    try {
        deleteOwnRows(c);
        reclaimAfterWrite(c);
    } catch (...) {
        qCDebug(lcCatalogue, "the rows of a failed catalogue commit are left to the next commit");
    }
    close();
    std::rethrow_exception(failure);
}

void CatalogueWriter::abort()
{
    if (m_closed)
        return;
    if (m_nextSet && m_connection) {
        try {
            deleteOwnRows(*m_connection);
            // An import that failed late may have freed most of the file.
            reclaimAfterWrite(*m_connection);
        } catch (...) {
            // The rows of an unfinished generation are never read; a later write drops them.
            qCDebug(lcCatalogue, "the rows of an aborted catalogue write could not be deleted");
        }
    }
    close();
}

void CatalogueWriter::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_buffer.clear();
    m_insert.reset();
    m_connection.reset();
    // Only now that its row is gone (or the connection closed) may the slot be taken for dead.
    m_claim.release();
    m_lease.release();
}

// ---- one-call forms ----

qint64 writeCatalogueItems(const CatalogueTarget &target, const std::vector<CatalogueRecord> &records,
                           CatalogueWriteLease lease)
{
    std::unique_ptr<CatalogueWriter> writer = CatalogueWriter::create(target, std::move(lease));
    try {
        for (const CatalogueRecord &record : records)
            writer->add(record);
        return writer->commit();
    } catch (...) {
        writer->abort();
        throw;
    }
}

qint64 writeCatalogueItems(const CatalogueTarget &target, const std::vector<CatalogueRecord> &records)
{
    return writeCatalogueItems(target, records, waitForCatalogueWriteLease(target));
}

std::vector<CatalogueRecord> catalogueRecords(const std::vector<ChannelPtr> &channels)
{
    return std::vector<CatalogueRecord>(channels.begin(), channels.end());
}

QCoro::Task<> writeChannelList(QString playlist, std::vector<ChannelPtr> channels)
{
    const CatalogueTarget target = CatalogueTarget::forChannels(playlist);
    std::vector<CatalogueRecord> records = catalogueRecords(channels);
    if (int(records.size()) >= kChannelListWorkerThreshold) {
        QFuture<qint64> written =
            runInWorker([target, records = std::move(records)] { return writeCatalogueItems(target, records); });
        co_await written;
        co_return;
    }
    // A worker may be writing this catalogue: wait for its lease without blocking the UI.
    QFuture<CatalogueWriteLease> free = acquireCatalogueWriteLease(target);
    CatalogueWriteLease lease = co_await free;
    writeCatalogueItems(target, records, std::move(lease));
}

// ---- search ranges ----

void buildSearchRange(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 gen,
                      std::optional<qint64> keepFrom)
{
    const std::optional<QString> fts = kindSearchTable(kind);
    const QString kindText = kindName(kind);
    if (fts && !c.queryOne(QStringLiteral("SELECT 1 FROM fts_ranges WHERE playlist = ? AND kind = ? AND gen = ?"),
                           {playlist, kindText, gen})) {
        const QString table = kindTable(kind);
        const qint64 base =
            c.queryInteger(QStringLiteral("SELECT coalesce(max(rowid), 0) + 1 AS b FROM ") + *fts).value_or(1);
        // In position order, so rowids reach the full-text index rising: through a name index
        // they would come shuffled and the index would be flushed in many small pieces.
        c.execute(QStringLiteral("INSERT INTO ") + *fts + QStringLiteral(" (rowid, name) SELECT ? + pos, name_lower FROM ") +
                      table + QStringLiteral(" WHERE playlist = ? AND gen = ? ORDER BY pos"),
                  {base, playlist, gen});
        const qint64 n = c.queryInteger(QStringLiteral("SELECT count(*) AS n FROM ") + table +
                                            QStringLiteral(" WHERE playlist = ? AND gen = ?"),
                                        {playlist, gen})
                             .value_or(0);
        const qint64 now = appClock().nowMillis();
        c.execute(QStringLiteral("INSERT INTO fts_ranges (playlist, kind, gen, base, count, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {playlist, kindText, gen, base, n, now, now});
    }
    if (fts)
        buildSearchBlocks(c, kind, playlist, gen);
    dropSearchRanges(c, kind, playlist, keepFrom ? *keepFrom : gen - 1);
}

void dropSearchRanges(DbConnection &c, CatalogueKindDb kind, const QString &playlist, std::optional<qint64> below)
{
    const std::optional<QString> fts = kindSearchTable(kind);
    if (!fts)
        return;
    dropSearchBlocks(c, kind, playlist, below);
    const QString kindText = kindName(kind);
    std::vector<DbValue> params{playlist, kindText};
    QString sql = QStringLiteral("SELECT gen, base, count FROM fts_ranges WHERE playlist = ? AND kind = ?");
    if (below) {
        sql += QStringLiteral(" AND gen < ?");
        params.emplace_back(*below);
    }
    const std::vector<DbRow> ranges = c.query(sql, params);
    if (ranges.empty())
        return;
    DbStatement deleteRows = c.prepare(QStringLiteral("DELETE FROM ") + *fts + QStringLiteral(" WHERE rowid BETWEEN ? AND ?"));
    DbStatement deleteRange =
        c.prepare(QStringLiteral("DELETE FROM fts_ranges WHERE playlist = ? AND kind = ? AND gen = ?"));
    for (const DbRow &range : ranges) {
        const qint64 base = range.integer(QStringLiteral("base"));
        deleteRows.execute({base, base + range.integer(QStringLiteral("count")) - 1});
        deleteRange.execute({playlist, kindText, range.integer(QStringLiteral("gen"))});
    }
}

} // namespace telvora
