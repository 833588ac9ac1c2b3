/*
 * Reduces parsed programmes to a compact guide, writes it to the programs table as a playlist's
 * next generation, and finds the stored programme on at a given moment. An import flows from
 * HeldGuide::of through importHeldGuide into one transaction that clears old rows, inserts the new
 * ones and moves the catalogues row last. The generation number in that row ties the steps
 * together: new rows become the guide once the row names their generation, so a failed import
 * leaves the previous rows in use.
 */
#include "catalogue/guide_store.h"

#include "base/clock.h"
#include "base/errors.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/schema.h"
#include "catalogue/text.h"
#include "catalogue/times.h"

#include <QHash>

namespace telvora {

// The hash maps each title to its index in guide.titles, and programmes store that index. The
// titles News, Film, News become indexes 0, 1, 0 over a list of two.
HeldGuide HeldGuide::of(const ProgrammesByChannel &programmesByChannel)
{
    HeldGuide guide;
    QHash<QString, quint32> titles;
    for (const auto &[channel, programmes] : programmesByChannel) {
        std::vector<HeldProgramme> held;
        for (const ProgrammePtr &p : programmes) {
            // Nulls are passed over before the order is taken from held.size(), so order has no
            // gaps: with a null between two programmes, they get 0 and 1.
            if (!p)
                continue;
            const auto known = titles.constFind(p->title());
            const quint32 title = known != titles.constEnd() ? *known : quint32(guide.titles.size());
            if (known == titles.constEnd()) {
                titles.insert(p->title(), title);
                guide.titles.push_back(p->title());
            }
            held.push_back({p->start(), p->stop(), title, quint32(held.size())});
        }
        guide.channels.emplace_back(channel, std::move(held));
    }
    return guide;
}

qint64 insertProgrammes(const CatalogueTarget &target, DbConnection &connection, qint64 gen, const HeldGuide &guide)
{
    DbStatement insert = connection.prepare(QStringLiteral(
        "INSERT INTO programs (playlist, gen, channel, start, stop, title, title_lower) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // A value stays bound across steps: the playlist and generation once, the channel once for
    // its programmes.
    insert.bind(1, target.playlist, DbStatement::TextBinding::untilStep);
    insert.bind(2, gen);
    // Each title is lowered once, however many programmes share it.
    std::vector<QString> lowered(guide.titles.size());
    qint64 count = 0;
    for (const auto &[channel, programmes] : guide.channels) {
        insert.bind(3, channel, DbStatement::TextBinding::untilStep);
        for (const HeldProgramme &p : programmes) {
            QString &lower = lowered[p.title];
            if (lower.isNull())
                lower = lowerText(guide.titles[p.title]);
            insert.bind(4, storedMillisOf(p.start));
            insert.bind(5, storedMillisOf(p.stop));
            insert.bind(6, guide.titles[p.title], DbStatement::TextBinding::untilStep);
            insert.bind(7, lower, DbStatement::TextBinding::untilStep);
            insert.step();
            // SQLite takes new bindings for a stepped statement only after a reset, so each row
            // ends with one.
            insert.reset();
            // The channel writer's floor: a guide never takes the disk's last bytes.
            if (++count % kCatalogueWriterBatch == 0 && belowCatalogueDiskFloor(target.dbPath))
                throw CatalogueDiskFullError();
        }
    }
    return count;
}

namespace {

qint64 storeGuide(const CatalogueTarget &target, DbConnection &c, const HeldGuide &guide)
{
    // Checked before the transaction opens, because the check in insertProgrammes first runs after
    // a full batch, which a short guide never reaches.
    if (belowCatalogueDiskFloor(target.dbPath))
        throw CatalogueDiskFullError();
    DbTransaction transaction(c); // rolled back on any failure below
    {
        // Without a guide row the current generation counts as 0, so the first import writes
        // generation 1.
        const qint64 cur = c.queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"),
                                          {target.playlist, QStringLiteral("guide")})
                               .value_or(0);
        // With current generation 4, generations 1 to 3 go, 4 stays, and the new rows become 5.
        c.execute(QStringLiteral("DELETE FROM programs WHERE playlist = ? AND gen < ?"), {target.playlist, cur});
        // Left over by a guide row that was deleted while its programmes stayed.
        c.execute(QStringLiteral("DELETE FROM programs WHERE playlist = ? AND gen = ?"), {target.playlist, cur + 1});
        const qint64 count = insertProgrammes(target, c, cur + 1, guide);
        const qint64 now = appClock().nowMillis();
        // The update branch leaves created_at out, so a replaced guide keeps the time its row was
        // first made.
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
    return importHeldGuide(target, HeldGuide::of(programmesByChannel));
}

qint64 importHeldGuide(const CatalogueTarget &target, const HeldGuide &guide)
{
    if (target.kind != CatalogueKindDb::guide)
        throw ArgumentError(QStringLiteral("A guide import needs a guide target."));
    std::unique_ptr<DbConnection> connection = openCatalogueConnection(target.dbPath, kWriterCacheKiB);
    DbConnection &c = *connection;
    if (target.maxPages > 0)
        c.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(target.maxPages));
    // The transaction inside storeGuide has already unwound when the handler runs, so the recovery
    // below works outside it. Database errors other than a full disk go on unchanged.
    try {
        return storeGuide(target, c, guide);
    } catch (const DatabaseError &e) {
        if (!isDiskFullError(e))
            throw;
    }
    // The log the rolled-back programmes filled goes back to the disk; the current guide stays.
    recoverFromFullDisk(c, [](DbConnection &) {});
    throw CatalogueDiskFullError();
}

// The start is inclusive and the stop exclusive: with programmes 1000-2000 and 2000-3000, asking
// for 2000 gives the second. atMillis is in milliseconds like the columns, while the returned
// programme holds microseconds.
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
