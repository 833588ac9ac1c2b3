#include "catalogue/writer.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/workers.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/schema.h"
#include "catalogue/search_blocks.h"

#include <qcoro/qcorofuture.h>

namespace telvora {

namespace {

const QString kNotAnItem = QStringLiteral("Not a catalogue item.");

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
    : dbPath(catalogueStore().databasePath()), kind(kind), playlist(playlist)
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
    m_connection = openCatalogueConnection(m_target.dbPath, kWriterCacheKiB);
    // Batches copy the log back into the file only once it is large: each one doing it would
    // double the time, none doing it lets a long import fill the disk with the log.
    m_connection->exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_target.checkpointPages));
    m_connection->exec(QStringLiteral("PRAGMA journal_size_limit = 8388608"));
    const QString table = kindTable(m_target.kind);
    m_current = m_connection
                    ->queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"),
                                   {m_target.playlist, kindName(m_target.kind)})
                    .value_or(0);
    const std::optional<qint64> g = m_connection->queryInteger(
        QStringLiteral("SELECT max(gen) AS g FROM ") + table + QStringLiteral(" WHERE playlist = ?"), {m_target.playlist});
    m_next = std::max(m_current, g.value_or(m_current)) + 1;
    m_nextSet = true;
    m_insert.emplace(m_connection->prepare(m_target.insertSql()));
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
    DbTransaction transaction(*m_connection);
    qint64 pos = m_nextPos;
    for (const CatalogueRecord &record : m_buffer) {
        const std::vector<DbValue> values = m_target.rowValues(record, m_next, pos);
        m_insert->bindAll(values, DbStatement::TextBinding::untilStep);
        ++pos;
        m_insert->step();
    }
    m_insert->reset();
    transaction.commit();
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
    const QString table = kindTable(m_target.kind);
    const QString kind = kindName(m_target.kind);
    // With the default threshold back, the commit's COMMIT checkpoints what is left.
    c.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 1000"));
    try {
        c.exec(QStringLiteral("BEGIN IMMEDIATE"));
        c.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE playlist = ? AND gen < ?"),
                  {m_target.playlist, m_current});
        buildSearchRange(c, m_target.kind, m_target.playlist, m_next, m_current);
        recountCategories(c, m_target.kind, m_target.playlist, m_next);
        c.execute(QStringLiteral("DELETE FROM category_counts WHERE playlist = ? AND kind = ? AND gen < ?"),
                  {m_target.playlist, kind, m_current});
        const qint64 now = appClock().nowMillis();
        c.execute(QStringLiteral("INSERT INTO catalogues (playlist, kind, gen, count, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (playlist, kind) DO UPDATE SET "
                                 "gen = excluded.gen, count = excluded.count, updated_at = excluded.updated_at"),
                  {m_target.playlist, kind, m_next, m_nextPos, now, now});
        c.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (c.inTransaction()) {
            try {
                c.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
                qCWarning(lcCatalogue, "the rollback of a failed catalogue commit failed too; that failure is passed on");
                failure = std::current_exception();
            }
        }
        close();
        std::rethrow_exception(failure);
    }
    const qint64 rows = m_nextPos;
    close();
    return rows;
}

void CatalogueWriter::abort()
{
    if (m_closed)
        return;
    if (m_nextSet && m_connection) {
        try {
            m_connection->execute(QStringLiteral("DELETE FROM ") + kindTable(m_target.kind) +
                                      QStringLiteral(" WHERE playlist = ? AND gen = ?"),
                                  {m_target.playlist, m_next});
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
        // Named futures: GCC 12 may destroy a temporary of a co_await expression twice.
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
        c.execute(QStringLiteral("INSERT INTO ") + *fts + QStringLiteral(" (rowid, name) SELECT ? + pos, name_lower FROM ") +
                      table + QStringLiteral(" WHERE playlist = ? AND gen = ?"),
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
