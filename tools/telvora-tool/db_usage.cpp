// db-usage: what FOLDER/catalogue.db takes on the disk (file, log, pages, free pages) and, per
// catalogue, its current generation, its stored count and the rows of every generation present,
// as one JSON object.

#include "catalogue/catalogue_space.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/kinds.h"
#include "catalogue/sqlite_db.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Reports the space figures of the whole database first, then goes through the three kinds of
// catalogue. For each kind it joins two sources: the rows really present, grouped by playlist and
// generation, and the records in the catalogues table. A playlist known to either source gets an
// entry, so rows without a record and records without rows both show. The store is reset on
// success and on an AppError alike.
int runDbUsage(const QStringList &args, QTextStream &out, QTextStream &err)
{
    using namespace telvora;
    // Exactly one option with its value is accepted; an empty list stops at the size check, before
    // args[0] is read.
    if (args.size() != 2 || args[0] != QLatin1String("--db")) {
        err << "Usage: telvora-tool db-usage --db FOLDER\n";
        return 2;
    }
    try {
        openCatalogueDatabase(args[1]);
        DbConnection &db = *catalogueStore().uiConnection();
        const QString path = catalogueStore().databasePath();
        const CatalogueSpaceUse use = catalogueSpaceUse(db);
        QJsonObject info;
        info.insert(QStringLiteral("file_bytes"), QFileInfo(path).size());
        // The size is 0 when there is no log file. It is read while the database is open, as
        // SQLite normally removes the log when the last connection closes.
        info.insert(QStringLiteral("wal_bytes"), QFileInfo(path + QStringLiteral("-wal")).size());
        info.insert(QStringLiteral("page_size"), use.pageSize);
        info.insert(QStringLiteral("pages"), use.pages);
        info.insert(QStringLiteral("free_pages"), use.freePages);
        info.insert(QStringLiteral("incremental_vacuum"), use.incremental);
        info.insert(QStringLiteral("writers"), db.queryInteger(QStringLiteral("SELECT count(*) FROM catalogue_writers")).value_or(0));
        QJsonArray catalogues;
        for (const CatalogueKindDb kind : {CatalogueKindDb::channels, CatalogueKindDb::movies, CatalogueKindDb::series}) {
            QJsonObject byPlaylist;
            // A table name cannot be bound as a parameter, so it is joined into the text; the
            // values in the later queries are bound.
            for (const DbRow &row : db.query(QStringLiteral("SELECT playlist, gen, count(*) AS n FROM ") + kindTable(kind) +
                                             QStringLiteral(" GROUP BY playlist, gen"))) {
                const QString playlist = row.text(QStringLiteral("playlist"));
                // value() returns a copy, so the object is read, extended and put back. A playlist
                // with 10 rows in generation 4 and 12 in generation 5 ends as {"4": 10, "5": 12};
                // the first row of a playlist starts from an empty object.
                QJsonObject rows = byPlaylist.value(playlist).toObject();
                rows.insert(QString::number(row.integer(QStringLiteral("gen"))), row.integer(QStringLiteral("n")));
                byPlaylist.insert(playlist, rows);
            }
            // Adds the catalogues that have a record but no rows, with an empty "rows" object.
            // Those already found are left alone, or their counts would be wiped.
            for (const DbRow &row : db.query(QStringLiteral("SELECT playlist FROM catalogues WHERE kind = ?"), {kindName(kind)})) {
                const QString playlist = row.text(QStringLiteral("playlist"));
                if (!byPlaylist.contains(playlist))
                    byPlaylist.insert(playlist, QJsonObject());
            }
            for (auto it = byPlaylist.begin(); it != byPlaylist.end(); ++it) {
                QJsonObject catalogue{{QStringLiteral("playlist"), it.key()},
                                      {QStringLiteral("kind"), kindName(kind)},
                                      {QStringLiteral("rows"), it.value()}};
                // Rows without a record get no "gen" or "count" at all, which sets them apart from
                // a catalogue with a stored count of 0. Where both are there, "count" can be
                // compared with the rows of the generation in "gen".
                if (const std::optional<DbRow> row = db.queryOne(
                        QStringLiteral("SELECT gen, count FROM catalogues WHERE playlist = ? AND kind = ?"), {it.key(), kindName(kind)})) {
                    catalogue.insert(QStringLiteral("gen"), row->integer(QStringLiteral("gen")));
                    catalogue.insert(QStringLiteral("count"), row->integer(QStringLiteral("count")));
                }
                catalogues.append(catalogue);
            }
        }
        info.insert(QStringLiteral("catalogues"), catalogues);
        // Printed only when every query has succeeded, so a failure leaves no partial JSON.
        out << QJsonDocument(info).toJson(QJsonDocument::Compact) << "\n";
        catalogueStore().reset();
        return 0;
    } catch (const AppError &e) {
        err << "db-usage: " << e.message() << "\n";
        catalogueStore().reset();
        return 1;
    }
}
