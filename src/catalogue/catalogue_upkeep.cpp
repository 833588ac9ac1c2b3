/*
 * Opens the catalogue database at start-up and keeps it in order: brings in legacy preferences and
 * JSON files, deletes data whose playlist is gone, and repairs search ranges, indexes and the
 * file's layout. openCatalogueStorage installs preferences, sets the folder and opens the
 * connection before the legacy move and the purge, which need them. Deletions and repairs run in
 * workers with a connection of their own, opened from a copied path. Their database failures are
 * logged and left for a later run.
 */
#include "catalogue/catalogue_upkeep.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/preferences.h"
#include "base/workers.h"
#include "catalogue/catalogue_damage.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/mix_catalogue.h"
#include "catalogue/reader.h"
#include "catalogue/records.h"
#include "catalogue/schema.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer_claims.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QStringDecoder>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace telvora {

namespace {

// Pairs the start of a legacy preference key with the start of the file name replacing it; the
// catalogue key follows in both. movies_cache_12 becomes movies_12, to which
// legacyCatalogueFilePath adds .json.
struct LegacyPrefix {
    QLatin1String preference;
    QLatin1String file;
};

constexpr LegacyPrefix kLegacyPrefixes[] = {
    {QLatin1String("playlist_channels_cache_"), QLatin1String("channels_")},
    {QLatin1String("movies_cache_"), QLatin1String("movies_")},
    {QLatin1String("series_cache_"), QLatin1String("series_")},
};

QFuture<void> doneFuture()
{
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.finish();
    return future;
}

// Throws instead of returning null. The reference lasts only until the store closes or replaces
// its connection, so fetch it anew after a suspension.
DbConnection &uiConnection()
{
    DbConnection *ui = catalogueStore().uiConnection();
    if (!ui)
        throw StateError(QStringLiteral("The catalogue database is not open."));
    return *ui;
}

// The preference file the start-up loads when the entry installed none.
std::unique_ptr<PreferenceStore> &ownedPreferences()
{
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

// Imports now running, by job name: importLegacyCatalogueOnce adds an entry, runSharedImport
// removes it. There is no lock, so use it from one thread only.
QHash<QString, QFuture<void>> &pendingImports()
{
    static QHash<QString, QFuture<void>> pending;
    return pending;
}

} // namespace

// ---- folder and files ----

void catalogueFolderInit()
{
    const QString folder = QDir(applicationSupportDir()).filePath(QStringLiteral("catalogue"));
    if (!ensurePrivateDir(folder) || !QFileInfo(folder).isDir())
        throw StateError(QStringLiteral("Cannot create the catalogue folder."));
    catalogueStore().setCatalogueFolder(folder);
}

QString catalogueFolderPath()
{
    const QString folder = catalogueStore().catalogueFolder();
    if (folder.isEmpty())
        throw StateError(QStringLiteral("The catalogue folder is not set."));
    return folder;
}

// Accepts the mix key or one or more ASCII digits, so a key cannot carry a separator or a dot into
// a file name: 1700 passes; 17a, -5 and the empty string do not.
bool isCatalogueFileKey(const QString &key)
{
    if (key == kMixCatalogueKey)
        return true;
    return !key.isEmpty() && std::all_of(key.cbegin(), key.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Throws ArgumentError for a name that could lead out of the catalogue folder or hide the file.
QString legacyCatalogueFilePath(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        throw ArgumentError(QStringLiteral("Not a catalogue file name."));
    return QDir(catalogueFolderPath()).filePath(name + QStringLiteral(".json"));
}

// Writes to a temporary file, syncs it and renames it, so a reader of the final name meets either
// the former file or the complete new one. When the write or the rename fails, the temporary file
// is removed and StateError thrown.
void writeLegacyCatalogueFile(const QString &name, const QString &text)
{
    const QString path = legacyCatalogueFilePath(name);
    // The temporary file sits in the same folder because rename cannot cross file systems.
    const QString temporary = path + QLatin1Char('.') + QString::number(appClock().nowMicros()) + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StateError(QStringLiteral("Cannot write %1.").arg(QFileInfo(path).fileName()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = text.toUtf8();
    // flush hands Qt's buffer to the system, then fsync waits for the disk. Without the sync
    // before the rename, a power cut could leave the final name on an incomplete file.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    // rename(2) replaces an older file of that name in one step.
    if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw StateError(QStringLiteral("Cannot write %1.").arg(QFileInfo(path).fileName()));
    }
}

// Turns legacy catalogue preferences into JSON files, which importLegacyCatalogueOnce reads into
// the database when asked. Needs the preferences installed and the catalogue folder set.
void moveLegacyPrefsToFiles()
{
    PreferenceStore &prefs = preferences();
    const QStringList keys = prefs.keys();
    for (const QString &key : keys) {
        for (const LegacyPrefix &prefix : kLegacyPrefixes) {
            if (!key.startsWith(prefix.preference))
                continue;
            const QString catalogueKey = key.mid(prefix.preference.size());
            const std::optional<QString> value = prefs.getString(key);
            // Only a playlist id or "mix" may become part of a file name.
            if (value && isCatalogueFileKey(catalogueKey)) {
                try {
                    writeLegacyCatalogueFile(prefix.file + catalogueKey, *value);
                } catch (...) {
                    qCWarning(lcCatalogue, "a legacy catalogue preference could not be moved to its file; it is dropped");
                }
            }
            // Removed whatever came of the write: a preference with an unfit key or a failed write
            // is not tried again at the next start.
            prefs.remove(key);
            break;
        }
    }
}

// Deletes leftover files whose names begin with guide_ or fetch_; the JSON files that
// moveLegacyPrefsToFiles makes begin otherwise and stay. Without a folder it returns quietly,
// where catalogueFolderPath would throw.
void removeStaleCatalogueFiles()
{
    const QString folder = catalogueStore().catalogueFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1String("guide_")) || name.startsWith(QLatin1String("fetch_")))
            QFile::remove(entry.filePath());
    }
}

// ---- purge and deletion ----

QSet<QString> catalogueOwnersInDatabase()
{
    QSet<QString> owners;
    DbConnection *ui = catalogueStore().uiConnection();
    if (!ui)
        return owners;
    try {
        // The union also finds a playlist whose catalogues row is gone but which still has search
        // or count rows.
        for (const DbRow &row : ui->query(QStringLiteral("SELECT playlist FROM catalogues UNION SELECT playlist FROM "
                                                         "fts_ranges UNION SELECT playlist FROM category_counts UNION SELECT playlist FROM search_blocks")))
            owners.insert(row.text(QStringLiteral("playlist")));
    } catch (const DatabaseError &e) {
        qCDebug(lcCatalogue, "the catalogue owners could not be read (%s); nothing is purged", e.what());
        return {};
    }
    return owners;
}

// Deletes the catalogues of owners not in known whose id is below boundMicros: with a bound of
// 1000, an unknown 900 goes and 1000 stays. An id that is not a number, such as mix, counts as 0,
// so the caller must list it in known to keep it.
QFuture<void> purgeOrphanCatalogues(const QSet<QString> &known, qint64 boundMicros)
{
    QStringList orphans;
    for (const QString &owner : catalogueOwnersInDatabase()) {
        if (known.contains(owner))
            continue;
        bool number = false;
        const qint64 id = owner.toLongLong(&number);
        // Ids are creation times: one made after the purge began belongs to a new playlist.
        if ((number ? id : 0) < boundMicros)
            orphans << owner;
    }
    if (orphans.isEmpty())
        return doneFuture();
    orphans.sort();
    return deletePlaylistCatalogues(orphans);
}

// Removes the given kinds of the given playlists in one transaction: a failure at the third
// playlist brings back the first two as well. A DatabaseError is logged and not passed on, so a
// finished future does not prove that the rows are gone.
QFuture<void> deletePlaylistCatalogues(const QStringList &playlists, const std::vector<CatalogueKindDb> &kinds)
{
    if (playlists.isEmpty())
        return doneFuture();
    const QString dbPath = catalogueStore().databasePath();
    return runInWorker([dbPath, playlists, kinds] {
        try {
            std::unique_ptr<DbConnection> connection = openCatalogueConnection(dbPath, kDeletionCacheKiB);
            DbConnection &c = *connection;
            DbTransaction transaction(c); // rolled back on any failure below
            for (const QString &playlist : playlists) {
                for (const CatalogueKindDb kind : kinds) {
                    const QString kindText = kindName(kind);
                    c.execute(QStringLiteral("DELETE FROM ") + kindTable(kind) + QStringLiteral(" WHERE playlist = ?"),
                              {playlist});
                    dropSearchRanges(c, kind, playlist);
                    c.execute(QStringLiteral("DELETE FROM category_counts WHERE playlist = ? AND kind = ?"),
                              {playlist, kindText});
                    c.execute(QStringLiteral("DELETE FROM catalogues WHERE playlist = ? AND kind = ?"),
                              {playlist, kindText});
                }
            }
            transaction.commit();
        } catch (const DatabaseError &e) {
            // The data stays until a later purge.
            qCDebug(lcCatalogue, "a catalogue deletion failed (%s); a later purge tries again", e.what());
        }
    });
}

// Sweeps the channels, movies and series of each playlist for generations that killed writers left
// behind. Each sweep has its own try, so a database failure skips that one alone.
QFuture<void> purgeDeadGenerations()
{
    const QString dbPath = catalogueStore().databasePath();
    return runInWorker([dbPath] {
        try {
            std::unique_ptr<DbConnection> connection = openCatalogueConnection(dbPath, kDeletionCacheKiB);
            DbConnection &c = *connection;
            for (const CatalogueKindDb kind : {CatalogueKindDb::channels, CatalogueKindDb::movies, CatalogueKindDb::series}) {
                for (const QString &playlist : cataloguePlaylistsOfKind(c, kind)) {
                    try {
                        sweepDeadGenerations(c, kind, playlist);
                    } catch (const DatabaseError &e) {
                        qCDebug(lcCatalogue, "the leftovers of a catalogue could not be deleted (%s)", e.what());
                    }
                }
            }
            // Pages are given back only when at least 256, and a quarter of the file, are free: of
            // 10000 pages, 2500 must be. The log is truncated either way.
            reclaimCatalogueSpace(c);
        } catch (const std::exception &e) {
            qCDebug(lcCatalogue, "the leftovers of killed writers could not be purged (%s)", e.what());
        }
    });
}

QFuture<void> deletePlaylistCatalogue(const QString &playlist, const std::vector<CatalogueKindDb> &kinds)
{
    return deletePlaylistCatalogues(QStringList{playlist}, kinds);
}

// ---- legacy import ----

bool parseLegacyCatalogueFile(const CatalogueTarget &target, const QString &path, CatalogueWriteLease lease)
{
    // The result tells whether the file is finished with, not whether it was imported. True lets
    // the caller delete it, after a successful write or when its content does not read as a
    // catalogue; false keeps it for another try.
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
        QStringDecoder utf8(QStringDecoder::Utf8);
        // decode does its work only when its result is converted to a QString, so hasError must be
        // asked after this line.
        const QString text = utf8.decode(bytes);
        if (utf8.hasError())
            return false;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw FormatError(QStringLiteral("Not JSON: ") + parseError.errorString());
        if (!document.isArray())
            throw TypeError(QStringLiteral("Not a list."));
        // A guide file is only checked to be a JSON list; its entries are not stored, and true
        // lets it be deleted.
        if (target.kind == CatalogueKindDb::guide)
            return true;
        const QJsonArray list = document.array();
        // All records are built before the first is written: one bad element among 500 throws
        // here, leaves the database untouched and drops the whole file.
        std::vector<CatalogueRecord> records;
        records.reserve(size_t(list.size()));
        for (const QJsonValue &element : list) {
            if (!element.isObject())
                throw TypeError(QStringLiteral("Not a record object."));
            const QJsonObject object = element.toObject();
            switch (target.kind) {
            case CatalogueKindDb::channels: records.emplace_back(Channel::fromJson(object)); break;
            case CatalogueKindDb::movies: records.emplace_back(Film::fromJson(object)); break;
            case CatalogueKindDb::series: records.emplace_back(Series::fromJson(object)); break;
            case CatalogueKindDb::guide: break;
            }
        }
        if (lease.isHeld())
            writeCatalogueItems(target, records, std::move(lease));
        else
            writeCatalogueItems(target, records);
        return true;
    } catch (const FormatError &e) {
        // The texts of these three name the fault and the field, never a value of the file.
        qCWarning(lcCatalogue, "a legacy catalogue file does not read (%s); it is dropped", e.what());
        return true;
    } catch (const TypeError &e) {
        qCWarning(lcCatalogue, "a legacy catalogue file does not read (%s); it is dropped", e.what());
        return true;
    } catch (const RangeError &e) {
        // A time outside the stored range is a fault of the file too; keeping it would retry
        // the same failing import at every open.
        qCWarning(lcCatalogue, "a legacy catalogue file does not read (%s); it is dropped", e.what());
        return true;
    } catch (...) {
        // What ends here, such as a full disk or a busy database, says nothing against the file's
        // content.
        qCWarning(lcCatalogue, "a legacy catalogue file could not be imported; it is kept for the next open");
        return false;
    }
}

bool parseLegacyCatalogueFile(const CatalogueTarget &target, const QString &path)
{
    return parseLegacyCatalogueFile(target, path, CatalogueWriteLease());
}

// Imports one file and deletes it once parseLegacyCatalogueFile is done with it. Large files are
// parsed in a worker, smaller ones on the calling thread under the catalogue's write lease. The
// parameters are copies because the coroutine may outlive the caller's variables.
QCoro::Task<> importLegacyCatalogueFile(CatalogueTarget target, QString path)
{
    bool done = false;
    if (QFileInfo(path).size() >= kLegacyImportWorkerBytes) {
        QFuture<bool> parsed = runInWorker([target, path] { return parseLegacyCatalogueFile(target, path); });
        done = co_await parsed;
    } else {
        // On this thread, once no worker is writing the catalogue (waiting without blocking).
        QFuture<CatalogueWriteLease> free = acquireCatalogueWriteLease(target);
        CatalogueWriteLease lease = co_await free;
        done = parseLegacyCatalogueFile(target, path, std::move(lease));
    }
    if (done)
        QFile::remove(path);
}

namespace {

// Runs one import for all who wait on its future and passes an exception on to them. The shared
// promise keeps that state alive after importLegacyCatalogueOnce has returned.
QCoro::Task<> runSharedImport(CatalogueTarget target, QString path, QString job, std::shared_ptr<QPromise<void>> promise)
{
    try {
        QCoro::Task<> import = importLegacyCatalogueFile(target, path);
        co_await import;
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Removed before finish wakes the waiters: one that asks for the same import at once must not
    // get the old future.
    pendingImports().remove(job);
    promise->finish();
}

} // namespace

// Starts an import unless the database already has a stamp for this kind and key or there is no
// file. Calls made while it runs get the same future, so the file is not imported twice at once.
QFuture<void> importLegacyCatalogueOnce(CatalogueKindDb kind, const QString &filePrefix, const QString &key)
{
    if (!isCatalogueFileKey(key))
        return doneFuture();
    const QString path = legacyCatalogueFilePath(filePrefix + key);
    if (readCatalogueStamp(kind, key) || !QFileInfo::exists(path))
        return doneFuture();
    const QString job = kindName(kind) + QLatin1Char(':') + key;
    if (auto it = pendingImports().constFind(job); it != pendingImports().constEnd())
        return *it;
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // Registered before the import starts: a small file may be imported before this returns.
    pendingImports().insert(job, future);
    runSharedImport(CatalogueTarget(kind, key), path, job, promise);
    return future;
}

// ---- repairs ----

QCoro::Task<> repairCatalogueSearch()
{
    struct Missing {
        QString playlist;
        CatalogueKindDb kind;
        qint64 gen;
    };
    std::vector<Missing> missing;
    // A catalogue is listed when its current generation has no search range, or has records but no
    // search blocks. The count test spares empty catalogues: count 0 with a range is complete,
    // while 500 records without blocks are rebuilt.
    for (const DbRow &row : uiConnection().query(QStringLiteral(
             "SELECT c.playlist, c.kind, c.gen FROM catalogues c WHERE c.kind IN ('channels', 'movies', 'series') "
             "AND (NOT EXISTS (SELECT 1 FROM fts_ranges r WHERE r.playlist = c.playlist AND r.kind = c.kind "
             "AND r.gen = c.gen) OR (c.count > 0 AND NOT EXISTS (SELECT 1 FROM search_blocks b WHERE "
             "b.playlist = c.playlist AND b.kind = c.kind AND b.gen = c.gen)))"))) {
        missing.push_back({row.text(QStringLiteral("playlist")),
                           catalogueKindDbFromName(row.text(QStringLiteral("kind"))), row.integer(QStringLiteral("gen"))});
    }
    if (missing.empty())
        co_return;
    const QString dbPath = catalogueStore().databasePath();
    QFuture<void> repaired = runInWorker([dbPath, missing] {
        std::unique_ptr<DbConnection> connection = openCatalogueConnection(dbPath, kWriterCacheKiB);
        DbConnection &c = *connection;
        for (const Missing &m : missing) {
            try {
                // One transaction for each range keeps those already rebuilt when a later one
                // fails.
                DbTransaction transaction(c);
                buildSearchRange(c, m.kind, m.playlist, m.gen);
                transaction.commit();
            } catch (...) {
                // Rolled back; the next range follows, and the next launch tries this one again.
                qCWarning(lcCatalogue, "a search range could not be rebuilt; the next launch tries again");
            }
        }
    });
    co_await repaired;
}

// The index series_by_date_category is taken as the mark for the whole set. Building in one
// transaction keeps a failure from leaving that mark beside a partial set.
QCoro::Task<> repairBrowseIndexes()
{
    if (uiConnection().queryOne(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'series_by_date_category'")))
        co_return;
    const QString dbPath = catalogueStore().databasePath();
    QFuture<void> repaired = runInWorker([dbPath] {
        std::unique_ptr<DbConnection> connection = openCatalogueConnection(dbPath, kWriterCacheKiB);
        DbConnection &c = *connection;
        try {
            DbTransaction transaction(c);
            createBrowseIndexes(c);
            transaction.commit();
        } catch (...) {
            // Rolled back; tried again at the next launch.
            qCWarning(lcCatalogue, "the browse indexes could not be built; the next launch tries again");
        }
    });
    co_await repaired;
}

// Does nothing when the file can already give pages back or when room is known to be short: 100
// MiB of live pages need 2 * 100 + 64 = 264 MiB free. No transaction is opened here because SQLite
// refuses VACUUM inside one.
QCoro::Task<> repairFreePageReturn()
{
    const QString dbPath = catalogueStore().databasePath();
    QFuture<void> converted = runInWorker([dbPath] {
        try {
            std::unique_ptr<DbConnection> connection = openCatalogueConnection(dbPath, kWriterCacheKiB);
            convertToIncrementalVacuum(*connection);
        } catch (const std::exception &e) {
            // Tried again at the next launch, with more room perhaps.
            qCWarning(lcCatalogue, "the catalogue file could not be rebuilt (%s); the next launch tries again", e.what());
        }
    });
    co_await converted;
}

// Runs the repairs one after another, so their workers do not compete for the database's single
// write lock. The file's rebuild comes last and so also packs what the other two wrote. An
// exception from one skips the rest.
QCoro::Task<> startupMaintenance()
{
    QCoro::Task<> search = repairCatalogueSearch();
    co_await search;
    QCoro::Task<> indexes = repairBrowseIndexes();
    co_await indexes;
    QCoro::Task<> freePages = repairFreePageReturn();
    co_await freePages;
}

// Stops the reader and has the UI connection, which stays open, release what memory it can. Call
// it on the UI thread, to which that connection belongs.
void shrinkCatalogueMemory()
{
    stopCatalogueReader();
    if (DbConnection *ui = catalogueStore().uiConnection()) {
        try {
            ui->exec(QStringLiteral("PRAGMA shrink_memory"));
        } catch (...) {
            qCDebug(lcCatalogue, "the catalogue connection could not release its memory");
        }
    }
}

// ---- start-up ----

namespace {

// The orphans' data first, then what killed writers left; nobody waits for either.
QCoro::Task<> purgeLeftovers(QSet<QString> known, qint64 boundMicros)
{
    try {
        QFuture<void> orphans = purgeOrphanCatalogues(known, boundMicros);
        co_await orphans;
    } catch (...) {
        qCDebug(lcCatalogue, "the purge of orphan catalogues failed");
    }
    // Started once the orphans' deletion has ended, even if it failed. The give-back at the end of
    // this sweep then counts the pages that deletion freed, as deletePlaylistCatalogues returns
    // none itself.
    QFuture<void> dead = purgeDeadGenerations();
    co_await dead;
}

// The channel list once the damaged file is made again (empty until the next download); when
// it cannot be, the app starts without the list.
QCoro::Task<> openChannelListAfterDamage(CatalogueStartupDelegate &delegate, QString key)
{
    // The answer is not looked at: the list is opened either way, and a database still unusable
    // shows itself as a DatabaseError below.
    QCoro::Task<bool> rebuild = rebuildDamagedCatalogueNow();
    co_await rebuild;
    try {
        QCoro::Task<> opened = delegate.openChannelList(key);
        co_await opened;
    } catch (const DatabaseError &e) {
        qCWarning(lcCatalogue, "the channel list could not be opened (%s); the app starts without it", e.what());
    }
}

} // namespace

// A folder or database that cannot be opened ends the start with an exception; a failed purge does
// not. The delegate is held by reference and must outlive the task.
QCoro::Task<> openCatalogueStorage(CatalogueStartupDelegate &delegate)
{
    if (!preferencesInstalled()) {
        ownedPreferences() = std::make_unique<FilePreferenceStore>(defaultPreferencesPath());
        installPreferences(ownedPreferences().get());
    }
    // A file made again numbers its generations from 1, so a list cached before this opening could
    // be mistaken for a new one.
    catalogueListCaches().clear();
    delegate.clearControlledCategories();
    catalogueFolderInit();
    openCatalogueDatabase(catalogueFolderPath());
    moveLegacyPrefsToFiles();
    removeStaleCatalogueFiles();
    // No value means the playlists are unknown, and nothing is purged. A present but empty list
    // makes every owner with an id below the current time an orphan.
    if (const std::optional<QStringList> keys = delegate.knownCatalogueKeys()) {
        const QSet<QString> known(keys->cbegin(), keys->cend());
        // Not waited for; its errors are dropped with the future.
        purgeLeftovers(known, appClock().nowMicros());
    }
    if (const std::optional<QString> key = delegate.activeCatalogueKey()) {
        // C++ does not allow co_await in a catch handler, so the flag carries the damage out to
        // where the rebuild can be awaited.
        bool damaged = false;
        try {
            QCoro::Task<> opened = delegate.openChannelList(*key);
            co_await opened;
        } catch (const DatabaseError &e) {
            // Damage the open did not see: the file is made again and the start goes on.
            if (!isDamagedCatalogueError(e))
                throw;
            damaged = true;
        }
        if (damaged)
            co_await openChannelListAfterDamage(delegate, *key);
    }
}

} // namespace telvora
