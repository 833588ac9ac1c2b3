// A full catalogue refresh of 100,000 channels through the generation writer (in a worker, search
// range and counts included), against the floor of the same schema: the same rows through one
// bare prepared INSERT loop in one transaction, then the same range fill and recount as plain SQL.

#include "goals.h"

#include "base/workers.h"
#include "catalogue/schema.h"
#include "catalogue/writer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace telvora;

namespace {

constexpr int kChannels = 100'000;
constexpr int kCategories = 300;

std::vector<CatalogueRecord> realisticChannels()
{
    static const char *countries[] = {"FR", "UK", "DE", "ES", "IT", "US", "AR", "PT", "NL", "TR"};
    static const char *words[] = {"Sport", "News", "Cinema", "Kids", "Music", "Docs", "Series", "Info", "Max", "Plus"};
    std::vector<CatalogueRecord> records;
    records.reserve(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        const int c = i % kCategories;
        const QString country = QLatin1String(countries[c % 10]);
        const QString name = QStringLiteral("%1 | %2 %3 %4").arg(country, QLatin1String(words[i % 10]),
                                                                  QString::number(i % 977), i % 3 ? "HD" : "FHD");
        const QString url = QStringLiteral("http://panel.example.net:8080/live/subscriber%1/Pa55w0rd%2/%3.ts")
                                .arg(4821)
                                .arg(9377)
                                .arg(100'000 + i);
        const QString logo = QStringLiteral("http://img.example.net/logos/%1.png").arg(i % 5000);
        const QString category = QStringLiteral("%1 | %2 %3").arg(country, QLatin1String(words[c % 10])).arg(c);
        records.push_back(std::make_shared<const Channel>(name, url, logo, category, QString::number(100'000 + i),
                                                          QStringLiteral("ch%1.%2").arg(i).arg(country.toLower())));
    }
    return records;
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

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

void execPlain(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

// The floor: nothing of ours between the rows and SQLite.
void floorWrite(const QString &path, const std::vector<CatalogueRecord> &records)
{
    auto connection = openCatalogueConnection(path, kWriterCacheKiB);
    sqlite3 *db = connection->handle();
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO channels (playlist, gen, pos, name, name_lower, url, logo, category, "
                             "epg_stream_id, epg_channel_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    const QString playlist = QStringLiteral("100");
    execPlain(db, "BEGIN IMMEDIATE");
    qint64 pos = 0;
    for (const CatalogueRecord &record : records) {
        const Channel &c = *std::get<ChannelPtr>(record);
        const QString lower = c.name().toLower();
        bindText(insert, 1, playlist);
        sqlite3_bind_int64(insert, 2, 1);
        sqlite3_bind_int64(insert, 3, pos++);
        bindText(insert, 4, c.name());
        bindText(insert, 5, lower);
        bindText(insert, 6, c.url());
        bindOptText(insert, 7, c.logo());
        bindOptText(insert, 8, c.category());
        bindOptText(insert, 9, c.epgStreamId());
        bindOptText(insert, 10, c.epgChannelId());
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    execPlain(db, "COMMIT");
    sqlite3_finalize(insert);
    execPlain(db, "BEGIN IMMEDIATE;"
                  "INSERT INTO channels_fts (rowid, name) SELECT 1 + pos, name_lower FROM channels "
                  "WHERE playlist = '100' AND gen = 1;"
                  "INSERT INTO fts_ranges (playlist, kind, gen, base, count, created_at, updated_at) "
                  "SELECT '100', 'channels', 1, 1, count(*), 0, 0 FROM channels WHERE playlist = '100' AND gen = 1;"
                  "DELETE FROM category_counts WHERE playlist = '100' AND kind = 'channels' AND gen = 1;"
                  "INSERT INTO category_counts (playlist, kind, gen, category, count, created_at, updated_at) "
                  "SELECT playlist, 'channels', gen, category, count(*), 0, 0 FROM channels "
                  "WHERE playlist = '100' AND gen = 1 GROUP BY category;"
                  "INSERT INTO catalogues (playlist, kind, gen, count, created_at, updated_at) "
                  "VALUES ('100', 'channels', 1, 100000, 0, 0);"
                  "COMMIT");
}

double writerSeconds(const QString &path, const std::vector<CatalogueRecord> &records)
{
    const CatalogueTarget target(path, CatalogueKindDb::channels, QStringLiteral("100"));
    QElapsedTimer timer;
    timer.start();
    QFuture<qint64> written = runInWorker([&] { return writeCatalogueItems(target, records); });
    written.waitForFinished();
    if (written.result() != kChannels)
        throw StateError(QStringLiteral("short write"));
    return double(timer.nsecsElapsed()) / 1e9;
}

double floorSeconds(const QString &path, const std::vector<CatalogueRecord> &records)
{
    QElapsedTimer timer;
    timer.start();
    floorWrite(path, records);
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

static void CatalogueWriterVsFloor(benchmark::State &state)
{
    double writerTotal = 0;
    double floorTotal = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString writerPath = dir.filePath(QStringLiteral("writer.db"));
        const QString floorPath = dir.filePath(QStringLiteral("floor.db"));
        openCatalogueConnection(writerPath, kWriterCacheKiB);
        openCatalogueConnection(floorPath, kWriterCacheKiB);
        // Fresh records for each side, so that both compute the lower-case names.
        const std::vector<CatalogueRecord> forWriter = realisticChannels();
        const std::vector<CatalogueRecord> forFloor = realisticChannels();
        state.ResumeTiming();
        // Alternate the order so that neither side always runs on a warmer page cache.
        if (round++ % 2 == 0) {
            writerTotal += writerSeconds(writerPath, forWriter);
            floorTotal += floorSeconds(floorPath, forFloor);
        } else {
            floorTotal += floorSeconds(floorPath, forFloor);
            writerTotal += writerSeconds(writerPath, forWriter);
        }
    }
    const double rows = double(kChannels) * double(state.iterations());
    state.counters["writer_rows_per_s"] = rows / writerTotal;
    state.counters["floor_rows_per_s"] = rows / floorTotal;
    state.counters["ratio"] = writerTotal / floorTotal;
}
BENCHMARK(CatalogueWriterVsFloor)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
static telvora::bench::Goal writerGoal("CatalogueWriterVsFloor", "writer + floor, 100,000 channels each");
static telvora::bench::Goal writerRatioGoal("CatalogueWriterVsFloor/ratio", "<= 1.3 (writer time / floor time)");
static telvora::bench::Goal writerRateGoal("CatalogueWriterVsFloor/writer_rows_per_s", ">= floor_rows_per_s / 1.3");
