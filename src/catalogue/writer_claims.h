#pragma once
// Generations reserved by writers. A writer reserves its generation in the table
// catalogue_writers inside the write transaction that reads the generations present, so no two
// writers, in one process or in two, ever get the same one. While it lives it holds a lock on
// its row's slot in the file "<database>-writers"; the kernel drops that lock when the process
// ends, also when it is killed, so a reservation whose slot nobody holds belongs to a dead writer
// and its rows can go.

#include "catalogue/kinds.h"

#include <QString>

#include <functional>
#include <set>

namespace telvora {

class DbConnection;

class GenerationClaim {
public:
    GenerationClaim() = default;
    ~GenerationClaim();
    GenerationClaim(GenerationClaim &&other) noexcept;
    GenerationClaim &operator=(GenerationClaim &&other) noexcept;
    GenerationClaim(const GenerationClaim &) = delete;
    GenerationClaim &operator=(const GenerationClaim &) = delete;

    // Inside the caller's write transaction: reserves the generation above every generation of
    // (kind, playlist) present, reserved or current. The slot is held from here on, before the
    // transaction commits, so no reader ever sees the row without its writer's lock.
    static GenerationClaim reserve(DbConnection &connection, CatalogueKindDb kind, const QString &playlist,
                                   qint64 current);

    bool isHeld() const { return m_slot > 0; }
    qint64 gen() const { return m_gen; }
    // Deletes the reservation row, inside the caller's transaction; the slot stays held until
    // release, so the row is gone before the lock is.
    void forget(DbConnection &connection);
    // Gives the slot up.
    void release();

private:
    QString m_dbPath;
    CatalogueKindDb m_kind = CatalogueKindDb::channels;
    QString m_playlist;
    qint64 m_gen = 0;
    qint64 m_slot = 0;
    int m_fd = -1;
};

// The generation above every generation of (kind, playlist) that is current, present in the
// table of rows or reserved by a writer, dead or alive.
qint64 nextFreeGeneration(DbConnection &connection, CatalogueKindDb kind, const QString &playlist, qint64 current);

// The generations of (kind, playlist) reserved by writers that still run, here or in another
// process.
std::set<qint64> runningWriterGenerations(DbConnection &connection, CatalogueKindDb kind, const QString &playlist);

// Deletes every generation of (kind, playlist) except those in keep and those of running
// writers: its rows, search range, name blocks and category counts, and the reservations of
// dead writers. Runs inside the caller's write transaction; returns the number of rows deleted.
qint64 sweepGenerations(DbConnection &connection, CatalogueKindDb kind, const QString &playlist,
                        const std::set<qint64> &keep);

// The generation the catalogues row of (kind, playlist) names, 0 when it has none.
qint64 currentGeneration(DbConnection &connection, CatalogueKindDb kind, const QString &playlist);

// The bulk of sweepGenerations ahead of it: the rows of each generation it would delete, and
// with little free disk also their full-text rows, in transactions of a step each (2,000 rows
// with little free disk, else 50,000), so that the log never holds a whole generation. Readers
// of the current generation see nothing of it; sweepGenerations then finishes in the caller's
// transaction. `keep` holds `current`: each step decides under the write lock, and only while
// `current` is still the current generation and the step's generation no running writer's.
// Once another writer has committed, the rest is left to the sweep, which then reads under its
// own lock what to keep.
inline constexpr qint64 kSweepStepRows = 50'000;
inline constexpr qint64 kShortDiskSweepStepRows = 2'000;
inline constexpr qint64 kShortDiskBytes = 256 * 1024 * 1024;
void thinGenerations(DbConnection &connection, CatalogueKindDb kind, const QString &playlist, qint64 current,
                     const std::set<qint64> &keep);
// Test seam: runs with the catalogue key as a thinning starts, before it deletes anything,
// where a writer of another process may commit. Empty to remove it.
void setThinningSeamForTests(std::function<void(const QString &playlist)> seam);
// The rows of one generation: in one transaction when the disk can take its log, else in
// steps sized to the room left, the log emptied after each, so that a nearly full disk can
// still be cleaned up. Throws CatalogueDiskFullError when not even one row can go. When given,
// mayDelete runs at the start of each step's transaction; once it answers false nothing more is
// deleted and the call answers false.
inline constexpr qint64 kDeletionMarginBytes = 1024 * 1024;
inline constexpr qint64 kFewestRowsPerStep = 16;
bool deleteGenerationInSteps(DbConnection &connection, CatalogueKindDb kind, const QString &playlist, qint64 gen,
                             const std::function<bool()> &mayDelete = {});

// Everything killed or failed writers left of (kind, playlist): every generation but the current
// one, those with a search range (the one it replaced) and those of running writers, in steps
// and then in a transaction of its own.
void sweepDeadGenerations(DbConnection &connection, CatalogueKindDb kind, const QString &playlist);

// Every catalogue key with rows, reservations or a catalogue row of the kind.
std::set<QString> cataloguePlaylistsOfKind(DbConnection &connection, CatalogueKindDb kind);

} // namespace telvora
