/*
 * Builds one merged catalogue from the current generations of several playlists and tells whether
 * the stored one still fits. rebuildMixCatalogue compares signatures on the UI connection first,
 * and when they differ has a worker run mergeMixCatalogue on a connection of its own. The merge
 * compares again inside its transaction, copies the rows of each source, builds the search range
 * and category counts, and then points the catalogues row at the new generation together with its
 * signature. That signature both decides whether to copy and lists what to copy.
 */
#include "catalogue/mix_catalogue.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/workers.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/schema.h"
#include "catalogue/writer.h"
#include "catalogue/writer_claims.h"

#include <qcoro/qcorofuture.h>

namespace telvora {

namespace {

// The same string serves as insert list and select list in the merge, so source and target columns
// line up. pos, source and, where used, id are left out because the merge fills them itself.
QString mergedColumns(CatalogueKindDb kind)
{
    switch (kind) {
    case CatalogueKindDb::channels:
        return QStringLiteral("name, name_lower, url, logo, category, epg_stream_id, epg_channel_id");
    case CatalogueKindDb::movies:
        return QStringLiteral("name, name_lower, extension, poster, category, rating, added_at");
    case CatalogueKindDb::series:
        return QStringLiteral("name, name_lower, cover, category, rating, added_at");
    case CatalogueKindDb::guide:
        break;
    }
    throw StateError(QStringLiteral("A guide is not merged."));
}

} // namespace

// Playlists a and b at generations 3 and 7 give a:3,b:7. An id without a catalogues row adds
// nothing, and another order of the same ids gives another signature, hence a rebuild.
QString mixSignature(DbConnection &connection, CatalogueKindDb kind, const QStringList &playlistIds)
{
    DbStatement select = connection.prepare(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"));
    const QString kindText = kindName(kind);
    QStringList parts;
    for (const QString &id : playlistIds) {
        if (const std::optional<DbRow> row = select.queryOne({id, kindText}))
            parts << id + QLatin1Char(':') + QString::number(row->integer(QStringLiteral("gen")));
    }
    return parts.join(QLatin1Char(','));
}

bool isMixCatalogueCurrent(CatalogueKindDb kind, const QStringList &playlistIds)
{
    DbConnection *ui = catalogueStore().uiConnection();
    if (!ui)
        throw StateError(QStringLiteral("The catalogue database is not open."));
    const std::optional<DbRow> row = ui->queryOne(
        QStringLiteral("SELECT origin FROM catalogues WHERE playlist = ? AND kind = ?"), {kMixCatalogueKey, kindName(kind)});
    if (!row)
        return false;
    const std::optional<QString> origin = row->optText(QStringLiteral("origin"));
    return origin && *origin == mixSignature(*ui, kind, playlistIds);
}

// playlistIds is taken by value because the coroutine may suspend and outlive the caller's list;
// the worker's lambda holds its own copy too.
QCoro::Task<> rebuildMixCatalogue(CatalogueKindDb kind, QStringList playlistIds)
{
    if (isMixCatalogueCurrent(kind, playlistIds))
        co_return;
    const QString dbPath = catalogueStore().databasePath();
    QFuture<bool> merged = runInWorker([dbPath, kind, playlistIds] {
        std::unique_ptr<DbConnection> connection = openCatalogueConnection(dbPath, kWriterCacheKiB);
        const bool written = mergeMixCatalogue(*connection, kind, playlistIds);
        // Space is reclaimed after the merge has committed, and not when the merge found nothing
        // to do.
        if (written)
            reclaimCatalogueSpace(*connection);
        return written;
    });
    const bool written = co_await merged; // a failure of the worker is thrown here
    Q_UNUSED(written);
}

bool mergeMixCatalogue(DbConnection &c, CatalogueKindDb kind, const QStringList &playlistIds)
{
    const QString cols = mergedColumns(kind);
    const QString table = kindTable(kind);
    const QString kindText = kindName(kind);
    // Movies and series carry ids, which the copy prefixes with the playlist: id 42 of playlist a
    // becomes a~42, so equal ids of two sources stay apart.
    const bool hasIds = kind != CatalogueKindDb::channels;
    DbTransaction transaction(c); // rolled back on any failure below
    {
        const QString sig = mixSignature(c, kind, playlistIds);
        const std::optional<DbRow> current = c.queryOne(
            QStringLiteral("SELECT gen, origin FROM catalogues WHERE playlist = ? AND kind = ?"), {kMixCatalogueKey, kindText});
        if (current && current->optText(QStringLiteral("origin")) == sig) {
            transaction.commit();
            return false;
        }
        const qint64 cur = current ? current->integer(QStringLiteral("gen")) : 0;
        // Above anything a writer left or reserves, so the copy collides with no row.
        const qint64 gen = nextFreeGeneration(c, kind, kMixCatalogueKey, cur);
        sweepGenerations(c, kind, kMixCatalogueKey, {cur});
        qint64 offset = 0;
        // Splitting an empty signature would still yield one empty part, so the copy is skipped
        // and the new generation gets no rows from it.
        if (!sig.isEmpty()) {
            DbStatement copy = c.prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (playlist, gen, pos, ") +
                                         (hasIds ? QStringLiteral("id, ") : QString()) + cols +
                                         QStringLiteral(", source) SELECT ?, ?, ? + pos, ") +
                                         (hasIds ? QStringLiteral("playlist || '~' || id, ") : QString()) + cols +
                                         QStringLiteral(", playlist FROM ") + table +
                                         QStringLiteral(" WHERE playlist = ? AND gen = ?"));
            DbStatement count = c.prepare(QStringLiteral("SELECT count(*) AS n FROM ") + table +
                                          QStringLiteral(" WHERE playlist = ? AND gen = ?"));
            // The sources come from the signature, not from playlistIds, so the generations copied
            // are the very ones recorded as origin.
            for (const QString &part : sig.split(QLatin1Char(','))) {
                const qsizetype colon = part.indexOf(QLatin1Char(':'));
                const QString source = part.left(colon);
                const qint64 sourceGen = part.mid(colon + 1).toLongLong();
                copy.execute({kMixCatalogueKey, gen, offset, source, sourceGen});
                // Each source is shifted by the rows before it: if the first has 100, the second's
                // pos 0 becomes 100. The final offset is the count stored below. count(*) returns
                // a row even when nothing matches, so the result is read directly.
                offset += count.queryOne({source, sourceGen})->integer(QStringLiteral("n"));
            }
        }
        buildSearchRange(c, kind, kMixCatalogueKey, gen, cur);
        recountCategories(c, kind, kMixCatalogueKey, gen);
        const qint64 now = appClock().nowMillis();
        c.execute(QStringLiteral("INSERT INTO catalogues (playlist, kind, gen, count, origin, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (playlist, kind) DO UPDATE SET "
                                 "gen = excluded.gen, count = excluded.count, origin = excluded.origin, "
                                 "updated_at = excluded.updated_at"),
                  {kMixCatalogueKey, kindText, gen, offset, sig, now, now});
        transaction.commit();
        return true;
    }
}

} // namespace telvora
