/*
 * Writes catalogue records or guide programmes to SQLite through its C API and measures the
 * seconds taken. The catalogue path inserts rows in batched transactions, then derives the search
 * index, name blocks, counts and catalogue entry from them in one closing transaction. The guide
 * path has its own loop in a single transaction and derives nothing afterwards. Both bind playlist
 * 100 and generation 1, which the closing SQL repeats as literals, so the two must change
 * together.
 */
#include "writer_floor.h"

#include "base/errors.h"
#include "catalogue/schema.h"
#include "catalogue/search_blocks.h"
#include "catalogue/writer.h"

#include <QElapsedTimer>

#include <sqlite3.h>

namespace telvora::bench {

namespace {

// SQLITE_DONE and SQLITE_ROW are normal results of a step. The message belongs to the connection
// and a later call on it may replace it, so the check has to follow the call directly.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

// With SQLITE_STATIC SQLite keeps the pointer and copies nothing, so the string must stay alive
// and unchanged until the row has been stepped. The length is in bytes, two per UTF-16 unit:
// "News" is passed as 8.
void bindText(sqlite3_stmt *s, int i, const QString &t)
{
    sqlite3_bind_text16(s, i, t.utf16(), int(t.size() * 2), SQLITE_STATIC);
}

void bindOptText(sqlite3_stmt *s, int i, const std::optional<QString> &t)
{
    if (t)
        bindText(s, i, *t);
    else
        sqlite3_bind_null(s, i);
}

void execPlain(sqlite3 *db, const QString &sql)
{
    check(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), db);
}

} // namespace

void floorWrite(const QString &path, const std::vector<CatalogueRecord> &records)
{
    // The first record decides table, statement and bindings for the whole list. An empty list
    // counts as channels; a later record of the other kind makes std::get throw
    // std::bad_variant_access.
    const bool films = !records.empty() && std::holds_alternative<FilmPtr>(records.front());
    const QString table = films ? QStringLiteral("movies") : QStringLiteral("channels");
    auto connection = openCatalogueConnection(path, kItemWriterCacheKiB);
    sqlite3 *db = connection->handle();
    sqlite3_stmt *insert = nullptr;
    const char *sql = films ? "INSERT INTO movies (playlist, gen, pos, id, name, name_lower, extension, poster, category, "
                              "rating, added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                            : "INSERT INTO channels (playlist, gen, pos, name, name_lower, url, logo, category, "
                              "epg_stream_id, epg_channel_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, sql, -1, &insert, nullptr), db);
    const QString playlist = QStringLiteral("100");
    // The writer's log policy: batches copy the log back past a bound, the last transaction
    // checkpoints what is left.
    execPlain(db, QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kWriterCheckpointPages));
    execPlain(db, QStringLiteral("BEGIN IMMEDIATE"));
    qint64 pos = 0;
    for (const CatalogueRecord &record : records) {
        // pos is here the number of rows already inserted. With a batch of 2,000, rows 0 to 1999
        // are committed when pos reaches 2000; a list of exactly 2,000 is left to the COMMIT after
        // the loop.
        if (pos > 0 && pos % kCatalogueWriterBatch == 0) {
            execPlain(db, QStringLiteral("COMMIT"));
            execPlain(db, QStringLiteral("BEGIN IMMEDIATE"));
        }
        bindText(insert, 1, playlist);
        sqlite3_bind_int64(insert, 2, 1);
        sqlite3_bind_int64(insert, 3, pos++);
        if (films) {
            const Film &f = *std::get<FilmPtr>(record);
            const QString lower = f.name().toLower();
            bindText(insert, 4, f.id());
            bindText(insert, 5, f.name());
            bindText(insert, 6, lower);
            bindText(insert, 7, f.extension());
            bindOptText(insert, 8, f.poster());
            bindOptText(insert, 9, f.category());
            // Bindings survive sqlite3_reset, so an absent rating must be bound as NULL or the row
            // would take the previous film's.
            if (f.rating())
                sqlite3_bind_double(insert, 10, *f.rating());
            else
                sqlite3_bind_null(insert, 10);
            if (f.addedMillis())
                sqlite3_bind_int64(insert, 11, *f.addedMillis());
            else
                sqlite3_bind_null(insert, 11);
            check(sqlite3_step(insert), db);
        } else {
            const Channel &c = *std::get<ChannelPtr>(record);
            const QString lower = c.name().toLower();
            bindText(insert, 4, c.name());
            bindText(insert, 5, lower);
            bindText(insert, 6, c.url());
            bindOptText(insert, 7, c.logo());
            bindOptText(insert, 8, c.category());
            bindOptText(insert, 9, c.epgStreamId());
            bindOptText(insert, 10, c.epgChannelId());
            check(sqlite3_step(insert), db);
        }
        sqlite3_reset(insert);
    }
    execPlain(db, QStringLiteral("COMMIT"));
    sqlite3_finalize(insert);
    execPlain(db, QStringLiteral("PRAGMA wal_autocheckpoint = 1000;"
                                 "BEGIN IMMEDIATE;"
                                 "INSERT INTO %1_fts (rowid, name) SELECT 1 + pos, name_lower FROM %1 "
                                 "WHERE playlist = '100' AND gen = 1 ORDER BY pos;"
                                 "INSERT INTO fts_ranges (playlist, kind, gen, base, count, created_at, updated_at) "
                                 "SELECT '100', '%1', 1, 1, count(*), 0, 0 FROM %1 WHERE playlist = '100' AND gen = 1;"
                                 "INSERT INTO search_blocks (playlist, kind, gen, category, seq, names, positions) "
                                 "SELECT '100', '%1', 1, category, min(pos), group_concat(name_lower, char(10)), "
                                 "zeroblob(8 * count(*)) FROM %1 WHERE playlist = '100' AND gen = 1 "
                                 "GROUP BY category, pos / %3;"
                                 "DELETE FROM category_counts WHERE playlist = '100' AND kind = '%1' AND gen = 1;"
                                 "INSERT INTO category_counts (playlist, kind, gen, category, count, created_at, updated_at) "
                                 "SELECT playlist, '%1', gen, category, count(*), 0, 0 FROM %1 "
                                 "WHERE playlist = '100' AND gen = 1 GROUP BY category;"
                                 "INSERT INTO catalogues (playlist, kind, gen, count, created_at, updated_at) "
                                 "VALUES ('100', '%1', 1, %2, 0, 0);"
                                 "COMMIT")
                      .arg(table)
                      .arg(records.size())
                      .arg(kSearchBlockNames));
}

double floorSeconds(const QString &path, const std::vector<CatalogueRecord> &records)
{
    QElapsedTimer timer;
    timer.start();
    floorWrite(path, records);
    return double(timer.nsecsElapsed()) / 1e9;
}

double guideFloorSeconds(const QString &path, const HeldGuide &guide)
{
    QElapsedTimer timer;
    timer.start();
    auto connection = openCatalogueConnection(path, kWriterCacheKiB);
    sqlite3 *db = connection->handle();
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO programs (playlist, gen, channel, start, stop, title, title_lower) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    const QString playlist = QStringLiteral("100");
    execPlain(db, QStringLiteral("BEGIN IMMEDIATE"));
    // One slot per title, filled at first use, so a title shared by several programmes is lowered
    // once. The vector is not resized later, which keeps the bound pointers valid.
    std::vector<QString> lowered(guide.titles.size());
    for (const auto &[channel, list] : guide.channels) {
        for (const HeldProgramme &p : list) {
            QString &lower = lowered[p.title];
            if (lower.isNull())
                lower = guide.titles[p.title].toLower();
            bindText(insert, 1, playlist);
            sqlite3_bind_int64(insert, 2, 1);
            bindText(insert, 3, channel);
            // Integer division drops the remainder: 1,999 is stored as 1.
            sqlite3_bind_int64(insert, 4, p.start / 1000);
            sqlite3_bind_int64(insert, 5, p.stop / 1000);
            bindText(insert, 6, guide.titles[p.title]);
            bindText(insert, 7, lower);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
    }
    execPlain(db, QStringLiteral("COMMIT"));
    sqlite3_finalize(insert);
    // Read after the commit but while the connection is still open, so its closing is not counted.
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace telvora::bench
