#include "catalogue/guide_store.h"

#include "base/clock.h"
#include "base/errors.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/schema.h"
#include "catalogue/times.h"

namespace telvora {

qint64 insertProgrammes(const CatalogueTarget &target, DbConnection &connection, qint64 gen,
                        const ProgrammesByChannel &programmesByChannel)
{
    DbStatement insert = connection.prepare(QStringLiteral(
        "INSERT INTO programs (playlist, gen, channel, start, stop, title, title_lower) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // A value stays bound across steps: the playlist and generation once, the channel once for
    // its programmes.
    insert.bind(1, target.playlist, DbStatement::TextBinding::untilStep);
    insert.bind(2, gen);
    qint64 count = 0;
    for (const auto &[channel, programmes] : programmesByChannel) {
        insert.bind(3, channel, DbStatement::TextBinding::untilStep);
        for (const ProgrammePtr &p : programmes) {
            if (!p)
                continue;
            insert.bind(4, storedMillisOf(p->start()));
            insert.bind(5, storedMillisOf(p->stop()));
            insert.bind(6, p->title(), DbStatement::TextBinding::untilStep);
            insert.bind(7, p->titleLower(), DbStatement::TextBinding::untilStep);
            insert.step();
            insert.reset();
            // The channel writer's floor: a guide never takes the disk's last bytes.
            if (++count % kCatalogueWriterBatch == 0 && belowCatalogueDiskFloor(target.dbPath))
                throw CatalogueDiskFullError();
        }
    }
    return count;
}

namespace {

qint64 storeGuide(const CatalogueTarget &target, DbConnection &c, const ProgrammesByChannel &programmesByChannel)
{
    if (belowCatalogueDiskFloor(target.dbPath))
        throw CatalogueDiskFullError();
    DbTransaction transaction(c); // rolled back on any failure below
    {
        const qint64 cur = c.queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"),
                                          {target.playlist, QStringLiteral("guide")})
                               .value_or(0);
        c.execute(QStringLiteral("DELETE FROM programs WHERE playlist = ? AND gen < ?"), {target.playlist, cur});
        // Left over by a guide row that was deleted while its programmes stayed.
        c.execute(QStringLiteral("DELETE FROM programs WHERE playlist = ? AND gen = ?"), {target.playlist, cur + 1});
        const qint64 count = insertProgrammes(target, c, cur + 1, programmesByChannel);
        const qint64 now = appClock().nowMillis();
        c.execute(QStringLiteral("INSERT INTO catalogues (playlist, kind, gen, count, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (playlist, kind) DO UPDATE SET "
                                 "gen = excluded.gen, count = excluded.count, updated_at = excluded.updated_at"),
                  {target.playlist, QStringLiteral("guide"), cur + 1, count, now, now});
        transaction.commit();
        return count;
    }
}

} // namespace

qint64 importGuide(const CatalogueTarget &target, const ProgrammesByChannel &programmesByChannel)
{
    if (target.kind != CatalogueKindDb::guide)
        throw ArgumentError(QStringLiteral("A guide import needs a guide target."));
    std::unique_ptr<DbConnection> connection = openCatalogueConnection(target.dbPath, kWriterCacheKiB);
    DbConnection &c = *connection;
    if (target.maxPages > 0)
        c.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(target.maxPages));
    try {
        return storeGuide(target, c, programmesByChannel);
    } catch (const DatabaseError &e) {
        if (!isDiskFullError(e))
            throw;
    }
    // The log the rolled-back programmes filled goes back to the disk; the current guide stays.
    recoverFromFullDisk(c, [](DbConnection &) {});
    throw CatalogueDiskFullError();
}

ProgrammePtr storedProgrammeAt(DbConnection &connection, const QString &playlist, qint64 gen, const QString &channel,
                               qint64 atMillis)
{
    const std::optional<DbRow> row =
        connection
            .cachedStatement(QStringLiteral("SELECT title, start, stop FROM programs WHERE playlist = ? AND gen = ? AND "
                                            "channel = ? AND start <= ? AND stop > ? ORDER BY start DESC LIMIT 1"))
            ->queryOne({playlist, gen, channel, atMillis, atMillis});
    return row ? Programme::fromRow(*row) : nullptr;
}

} // namespace telvora
