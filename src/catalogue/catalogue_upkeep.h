#pragma once
// The start-up and upkeep of the catalogue store: storage start-up, the move of older
// catalogue caches out of the preference store into files and from files into the database,
// the clean-up of stale files, the purge of data that belongs to no playlist, the deletion of a
// playlist's catalogues, the repairs run after launch and the memory shrink of the UI connection.

#include "catalogue/kinds.h"
#include "catalogue/writer.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace telvora {

// What the start-up needs from the subsystems above the catalogue; the composition root
// implements it.
class CatalogueStartupDelegate {
public:
    virtual ~CatalogueStartupDelegate() = default;
    // Empties the cache of controlled-category sets.
    virtual void clearControlledCategories() = 0;
    // The ids of all stored playlists, plus "mix" when two or more playlists are active. None
    // when they are not known: then the purge does not run at all, so that no playlist's data
    // is taken for an orphan.
    virtual std::optional<QStringList> knownCatalogueKeys() = 0;
    // The active catalogue key, if any.
    virtual std::optional<QString> activeCatalogueKey() = 0;
    // Opens the channel list of a key into its cache.
    virtual QCoro::Task<> openChannelList(QString key) = 0;
};

// A legacy file is imported in a worker from this size on; smaller ones on the calling thread.
inline constexpr qint64 kLegacyImportWorkerBytes = 262'144;

// Runs the start-up steps in order; completes when the storage is ready. Uses the installed
// preference store, or loads and installs the user's preference file when none is. The
// delegate must live until the start-up completes.
QCoro::Task<> openCatalogueStorage(CatalogueStartupDelegate &delegate);

// Sets the catalogue folder (application-support/catalogue, created 0700); fails with a state
// error when it cannot be made.
void catalogueFolderInit();
// The catalogue folder; a state error when it is not set.
QString catalogueFolderPath();
// The catalogue folder's file name + ".json". A name that could reach outside the folder
// (separators, a leading dot, NUL) fails with an argument error.
QString legacyCatalogueFilePath(const QString &name);
// The catalogue keys that may name a file: a playlist id (digits) or "mix".
bool isCatalogueFileKey(const QString &key);

// Legacy preference entries ("playlist_channels_cache_", "movies_cache_", "series_cache_" +
// key) become files ("channels_", "movies_", "series_" + key + ".json") and leave the
// preferences. An entry whose key is not a file key, or whose value is not text, is removed
// without a file.
void moveLegacyPrefsToFiles();
// Writes the text to name.json through a temporary file that replaces it; fails on any error.
void writeLegacyCatalogueFile(const QString &name, const QString &text);
// Deletes the files of the catalogue folder whose name begins with "guide_" or "fetch_".
void removeStaleCatalogueFiles();

// Every catalogue key with data in the database (UI connection); empty on a database error.
QSet<QString> catalogueOwnersInDatabase();
// Deletes the data of the keys not in known whose number (0 when not a number) is below
// boundMicros. Completes at once when there is nothing to delete.
QFuture<void> purgeOrphanCatalogues(const QSet<QString> &known, qint64 boundMicros);

// Deletes, in a worker, what killed or failed writers left in every catalogue of channels,
// films and series (each generation but the current one, the one it replaced and those of
// writers still running), then gives the free pages back to the disk. Errors are dropped.
QFuture<void> purgeDeadGenerations();

inline const std::vector<CatalogueKindDb> kAllCatalogueKinds = {CatalogueKindDb::channels, CatalogueKindDb::movies,
                                                                 CatalogueKindDb::series, CatalogueKindDb::guide};
// Deletes every generation of the given kinds of the playlists, in one transaction in a
// worker. A database error rolls it back and is swallowed; other errors propagate.
QFuture<void> deletePlaylistCatalogues(const QStringList &playlists,
                                       const std::vector<CatalogueKindDb> &kinds = kAllCatalogueKinds);
QFuture<void> deletePlaylistCatalogue(const QString &playlist,
                                      const std::vector<CatalogueKindDb> &kinds = kAllCatalogueKinds);

// Imports filePrefix + key + ".json" when the catalogue (key, kind) has no row yet and the file
// exists; concurrent calls for one catalogue share one import. Completes at once otherwise.
QFuture<void> importLegacyCatalogueOnce(CatalogueKindDb kind, const QString &filePrefix, const QString &key);
// Parses the file (in a worker from kLegacyImportWorkerBytes) and deletes it when the answer is
// true.
QCoro::Task<> importLegacyCatalogueFile(CatalogueTarget target, QString path);
// True when the file was imported or is of no use (not JSON, not a list of record objects);
// false when it could not be read (also invalid UTF-8) or written, so that it stays.
bool parseLegacyCatalogueFile(const CatalogueTarget &target, const QString &path);
bool parseLegacyCatalogueFile(const CatalogueTarget &target, const QString &path, CatalogueWriteLease lease);

// The repairs run after launch: missing search ranges, missing browse indexes, then the
// one-time rebuild of a file that cannot give free pages back (convertToIncrementalVacuum).
// Errors of a single repair are rolled back and not reported.
QCoro::Task<> startupMaintenance();
QCoro::Task<> repairCatalogueSearch();
QCoro::Task<> repairBrowseIndexes();
QCoro::Task<> repairFreePageReturn();

// Stops the reader and releases the UI connection's spare memory.
void shrinkCatalogueMemory();

} // namespace telvora
