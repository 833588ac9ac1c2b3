#include "catalogue/writer_claims.h"

#include "base/clock.h"
#include "base/errors.h"
#include "catalogue/catalogue_log.h"
#include "catalogue/catalogue_space.h"
#include "catalogue/sqlite_db.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <mutex>

namespace telvora {

namespace {

// The slots this process holds, also where the file system refuses locks: a writer of this
// process is never taken for a dead one.
struct HeldSlots {
    std::mutex mutex;
    QSet<QString> keys;

    static HeldSlots &instance()
    {
        static HeldSlots held;
        return held;
    }
    static QString key(const QString &dbPath, qint64 slot) { return dbPath + QLatin1Char('#') + QString::number(slot); }
};

QString claimsFile(const QString &dbPath)
{
    return dbPath + QStringLiteral("-writers");
}

int openClaimsFile(const QString &dbPath)
{
    return ::open(QFile::encodeName(claimsFile(dbPath)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

struct flock slotRange(qint64 slot, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = off_t(slot);
    range.l_len = 1;
    range.l_pid = 0;  // required by open-file-description locks
    return range;
}

// Whether some open file, in any process, holds the slot's lock. Unknown (no lock support,
// no file) counts as held: a writer that may be running keeps its rows.
bool slotHeldElsewhere(const QString &dbPath, qint64 slot)
{
    const int fd = openClaimsFile(dbPath);
    if (fd < 0)
        return true;
    struct flock range = slotRange(slot, F_WRLCK);
    const int rc = ::fcntl(fd, F_OFD_GETLK, &range);
    ::close(fd);
    if (rc != 0) {
        qCDebug(lcCatalogue, "the writers' locks cannot be read here; reservations are kept");
        return true;
    }
    return range.l_type != F_UNLCK;
}

bool slotHeld(const QString &dbPath, qint64 slot)
{
    {
        HeldSlots &held = HeldSlots::instance();
        std::lock_guard lock(held.mutex);
        if (held.keys.contains(HeldSlots::key(dbPath, slot)))
            return true;
    }
    return slotHeldElsewhere(dbPath, slot);
}

std::function<void(const QString &)> &thinningSeam()
{
    static std::function<void(const QString &)> seam;
    return seam;
}

std::optional<qint64> maxOf(DbConnection &c, const QString &sql, const std::vector<DbValue> &values)
{
    return c.queryInteger(sql, values);
}

} // namespace

GenerationClaim::~GenerationClaim()
{
    release();
}

GenerationClaim::GenerationClaim(GenerationClaim &&other) noexcept
{
    *this = std::move(other);
}

GenerationClaim &GenerationClaim::operator=(GenerationClaim &&other) noexcept
{
    if (this != &other) {
        release();
        m_dbPath = std::move(other.m_dbPath);
        m_kind = other.m_kind;
        m_playlist = std::move(other.m_playlist);
        m_gen = other.m_gen;
        m_slot = other.m_slot;
        m_fd = other.m_fd;
        other.m_slot = 0;
        other.m_fd = -1;
    }
    return *this;
}

qint64 nextFreeGeneration(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 current)
{
    const qint64 inRows = maxOf(c, QStringLiteral("SELECT max(gen) FROM ") + kindTable(kind) + QStringLiteral(" WHERE playlist = ?"),
                                {playlist})
                              .value_or(current);
    const qint64 reserved =
        maxOf(c, QStringLiteral("SELECT max(gen) FROM catalogue_writers WHERE playlist = ? AND kind = ?"),
              {playlist, kindName(kind)})
            .value_or(current);
    return std::max({current, inRows, reserved}) + 1;
}

GenerationClaim GenerationClaim::reserve(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 current)
{
    GenerationClaim claim;
    claim.m_dbPath = c.path();
    claim.m_kind = kind;
    claim.m_playlist = playlist;
    claim.m_gen = nextFreeGeneration(c, kind, playlist, current);
    claim.m_fd = openClaimsFile(claim.m_dbPath);
    qint64 slot = c.queryInteger(QStringLiteral("SELECT coalesce(max(slot), 0) + 1 FROM catalogue_writers")).value_or(1);
    HeldSlots &held = HeldSlots::instance();
    // A slot whose row was just deleted may still be locked by its writer for a moment: the
    // next one is free then.
    for (int tries = 0; tries < 1000; ++tries, ++slot) {
        std::lock_guard lock(held.mutex);
        if (held.keys.contains(HeldSlots::key(claim.m_dbPath, slot)))
            continue;
        if (claim.m_fd >= 0) {
            struct flock range = slotRange(slot, F_WRLCK);
            if (::fcntl(claim.m_fd, F_OFD_SETLK, &range) != 0) {
                if (errno == EAGAIN || errno == EACCES)
                    continue;
                // No lock support: the row alone marks the writer, which other processes then
                // keep (see slotHeldElsewhere).
                qCDebug(lcCatalogue, "the writers' lock file refuses locks");
            }
        }
        held.keys.insert(HeldSlots::key(claim.m_dbPath, slot));
        claim.m_slot = slot;
        break;
    }
    if (!claim.isHeld())
        throw StateError(QStringLiteral("No writer slot is free."));
    c.execute(QStringLiteral("INSERT INTO catalogue_writers (playlist, kind, gen, slot, started_at) VALUES (?, ?, ?, ?, ?)"),
              {playlist, kindName(kind), claim.m_gen, claim.m_slot, appClock().nowMillis()});
    return claim;
}

void GenerationClaim::forget(DbConnection &c)
{
    if (!isHeld())
        return;
    c.execute(QStringLiteral("DELETE FROM catalogue_writers WHERE playlist = ? AND kind = ? AND gen = ?"),
              {m_playlist, kindName(m_kind), m_gen});
}

void GenerationClaim::release()
{
    if (m_slot > 0) {
        HeldSlots &held = HeldSlots::instance();
        std::lock_guard lock(held.mutex);
        held.keys.remove(HeldSlots::key(m_dbPath, m_slot));
    }
    if (m_fd >= 0)
        ::close(m_fd);  // drops the slot's lock
    m_fd = -1;
    m_slot = 0;
}

std::set<qint64> runningWriterGenerations(DbConnection &c, CatalogueKindDb kind, const QString &playlist)
{
    std::set<qint64> running;
    for (const DbRow &row : c.query(QStringLiteral("SELECT gen, slot FROM catalogue_writers WHERE playlist = ? AND kind = ?"),
                                    {playlist, kindName(kind)})) {
        if (slotHeld(c.path(), row.integer(QStringLiteral("slot"))))
            running.insert(row.integer(QStringLiteral("gen")));
    }
    return running;
}

namespace {

// The generations of (kind, playlist) that a sweep keeping `keep` deletes.
std::set<qint64> doomedGenerations(DbConnection &c, CatalogueKindDb kind, const QString &playlist,
                                   const std::set<qint64> &keep)
{
    const QString kindText = kindName(kind);
    const std::set<qint64> running = runningWriterGenerations(c, kind, playlist);
    // The generations present, one index seek each.
    std::set<qint64> present;
    DbStatement nextGen = c.prepare(QStringLiteral("SELECT min(gen) AS g FROM ") + kindTable(kind) +
                                    QStringLiteral(" WHERE playlist = ? AND gen > ?"));
    for (std::optional<qint64> g = nextGen.queryOne({playlist, std::numeric_limits<qint64>::min()})->optInteger(QStringLiteral("g"));
         g; g = nextGen.queryOne({playlist, *g})->optInteger(QStringLiteral("g")))
        present.insert(*g);
    for (const QString &sql : {QStringLiteral("SELECT DISTINCT gen FROM fts_ranges WHERE playlist = ? AND kind = ?"),
                               QStringLiteral("SELECT DISTINCT gen FROM category_counts WHERE playlist = ? AND kind = ?"),
                               QStringLiteral("SELECT DISTINCT gen FROM catalogue_writers WHERE playlist = ? AND kind = ?")}) {
        for (const DbRow &row : c.query(sql, {playlist, kindText}))
            present.insert(row.integer(QStringLiteral("gen")));
    }
    std::set<qint64> doomed;
    for (const qint64 gen : present) {
        if (!keep.count(gen) && !running.count(gen))
            doomed.insert(gen);
    }
    return doomed;
}

bool diskIsShort(const QString &dbPath)
{
    const qint64 free = freeDiskBytes(dbPath);
    return free >= 0 && free < kShortDiskBytes;
}

// Runs `remove(from, to)` over [first, last] in steps, each in a transaction that first asks
// mayDelete; false once it said no.
bool inSteps(DbConnection &c, qint64 first, qint64 last, const std::function<bool()> &mayDelete,
             const std::function<void(qint64, qint64)> &remove)
{
    const qint64 step = diskIsShort(c.path()) ? kShortDiskSweepStepRows : kSweepStepRows;
    for (qint64 from = first; from <= last; from += step) {
        DbTransaction transaction(c);
        if (!mayDelete())
            return false;
        remove(from, std::min(last, from + step - 1));
        transaction.commit();
    }
    return true;
}

} // namespace

namespace {

enum class StepEnd { done, noRoom, refused };

// One transaction of a deletion: noRoom when the disk could not take its log (nothing of it
// stays then), refused when mayDelete said no.
StepEnd deletedWithinRoom(DbConnection &c, const std::function<bool()> &mayDelete, const std::function<void()> &remove)
{
    try {
        DbTransaction transaction(c);
        if (mayDelete && !mayDelete())
            return StepEnd::refused;
        remove();
        transaction.commit();
        return StepEnd::done;
    } catch (const DatabaseError &e) {
        if (!isDiskFullError(e))
            throw;
        return StepEnd::noRoom;
    }
}

} // namespace

bool deleteGenerationInSteps(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 gen,
                             const std::function<bool()> &mayDelete)
{
    const QString table = kindTable(kind);
    // One statement first: the generation's entries are contiguous in the table and in every
    // index, so the log takes about half of their pages.
    const StepEnd whole = deletedWithinRoom(c, mayDelete, [&] {
        c.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE playlist = ? AND gen = ?"), {playlist, gen});
    });
    if (whole != StepEnd::noRoom)
        return whole == StepEnd::done;
    // The disk cannot take that: steps by position, each copied back out of the log before the
    // next. A step rewrites a leaf of every index per row, since the indexes are ordered
    // otherwise, so its size follows the room left.
    const std::optional<DbRow> span = c.queryOne(QStringLiteral("SELECT min(pos) AS first, max(pos) AS last FROM ") + table +
                                                     QStringLiteral(" WHERE playlist = ? AND gen = ?"),
                                                 {playlist, gen});
    const std::optional<qint64> first = span->optInteger(QStringLiteral("first"));
    if (!first)
        return true;
    const qint64 last = span->integer(QStringLiteral("last"));
    const qint64 pageSize = c.queryInteger(QStringLiteral("PRAGMA page_size")).value_or(4096);
    const qint64 pagesPerRow = qint64(c.query(QStringLiteral("PRAGMA index_list(") + table + QLatin1Char(')')).size()) + 2;
    truncateCatalogueLog(c);
    const qint64 room = std::max<qint64>(0, freeDiskBytes(c.path()) - kDeletionMarginBytes);
    qint64 step = std::max<qint64>(kFewestRowsPerStep, room / (pagesPerRow * pageSize));
    DbStatement remove = c.prepare(QStringLiteral("DELETE FROM ") + table +
                                   QStringLiteral(" WHERE playlist = ? AND gen = ? AND pos BETWEEN ? AND ?"));
    for (qint64 from = *first; from <= last;) {
        const qint64 to = std::min(last, from + step - 1);
        const StepEnd end = deletedWithinRoom(c, mayDelete, [&] { remove.execute({playlist, gen, from, to}); });
        truncateCatalogueLog(c);
        if (end == StepEnd::refused)
            return false;
        if (end == StepEnd::done) {
            from = to + 1;
        } else if (step > 1) {
            step /= 2;
        } else {
            throw CatalogueDiskFullError();
        }
    }
    return true;
}

void setThinningSeamForTests(std::function<void(const QString &playlist)> seam)
{
    thinningSeam() = std::move(seam);
}

qint64 currentGeneration(DbConnection &c, CatalogueKindDb kind, const QString &playlist)
{
    return c.queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"),
                          {playlist, kindName(kind)})
        .value_or(0);
}

void thinGenerations(DbConnection &c, CatalogueKindDb kind, const QString &playlist, qint64 current,
                     const std::set<qint64> &keep)
{
    if (thinningSeam())
        thinningSeam()(playlist);
    const std::optional<QString> fts = kindSearchTable(kind);
    const QString kindText = kindName(kind);
    // What goes, and where its full-text rows lie, read under the write lock: a generation
    // another writer made current since, or one it still writes, is never among them.
    struct Doomed {
        qint64 gen;
        std::vector<std::pair<qint64, qint64>> ranges;
    };
    std::vector<Doomed> doomed;
    {
        DbTransaction transaction(c);
        if (currentGeneration(c, kind, playlist) != current)
            return;
        for (const qint64 gen : doomedGenerations(c, kind, playlist, keep)) {
            Doomed d{gen, {}};
            for (const DbRow &range :
                 c.query(QStringLiteral("SELECT base, count FROM fts_ranges WHERE playlist = ? AND kind = ? AND gen = ?"),
                         {playlist, kindText, gen})) {
                const qint64 base = range.integer(QStringLiteral("base"));
                d.ranges.emplace_back(base, base + range.integer(QStringLiteral("count")) - 1);
            }
            doomed.push_back(std::move(d));
        }
        transaction.commit();
    }
    for (const Doomed &d : doomed) {
        // Asked again in each step's transaction: until then another writer may commit.
        const auto mayDelete = [&] {
            return currentGeneration(c, kind, playlist) == current && !runningWriterGenerations(c, kind, playlist).count(d.gen);
        };
        if (!deleteGenerationInSteps(c, kind, playlist, d.gen, mayDelete))
            return;
        // Full-text rows deleted in many small transactions cost much more than in one: only
        // a disk with little room is worth it.
        if (!fts || !diskIsShort(c.path()))
            continue;
        // Its range row stays for sweepGenerations, which deletes the whole range again.
        DbStatement remove = c.prepare(QStringLiteral("DELETE FROM ") + *fts + QStringLiteral(" WHERE rowid BETWEEN ? AND ?"));
        for (const auto &[first, last] : d.ranges) {
            if (!inSteps(c, first, last, mayDelete, [&](qint64 from, qint64 to) { remove.execute({from, to}); }))
                return;
        }
    }
}

qint64 sweepGenerations(DbConnection &c, CatalogueKindDb kind, const QString &playlist, const std::set<qint64> &keep)
{
    const QString table = kindTable(kind);
    const QString kindText = kindName(kind);
    const std::optional<QString> fts = kindSearchTable(kind);
    qint64 deleted = 0;
    for (const qint64 gen : doomedGenerations(c, kind, playlist, keep)) {
        deleted += c.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE playlist = ? AND gen = ?"),
                             {playlist, gen});
        if (fts) {
            for (const DbRow &range : c.query(QStringLiteral("SELECT base, count FROM fts_ranges WHERE playlist = ? AND kind = ? AND gen = ?"),
                                              {playlist, kindText, gen})) {
                const qint64 base = range.integer(QStringLiteral("base"));
                c.execute(QStringLiteral("DELETE FROM ") + *fts + QStringLiteral(" WHERE rowid BETWEEN ? AND ?"),
                          {base, base + range.integer(QStringLiteral("count")) - 1});
            }
            c.execute(QStringLiteral("DELETE FROM fts_ranges WHERE playlist = ? AND kind = ? AND gen = ?"), {playlist, kindText, gen});
            c.execute(QStringLiteral("DELETE FROM search_blocks WHERE playlist = ? AND kind = ? AND gen = ?"),
                      {playlist, kindText, gen});
        }
        c.execute(QStringLiteral("DELETE FROM category_counts WHERE playlist = ? AND kind = ? AND gen = ?"), {playlist, kindText, gen});
        c.execute(QStringLiteral("DELETE FROM catalogue_writers WHERE playlist = ? AND kind = ? AND gen = ?"), {playlist, kindText, gen});
    }
    return deleted;
}

void sweepDeadGenerations(DbConnection &c, CatalogueKindDb kind, const QString &playlist)
{
    // Generations that were current once keep their search range: the current one and the one
    // it replaced, which lists opened before may still read.
    const auto kept = [&] {
        std::set<qint64> keep;
        for (const DbRow &row : c.query(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ? "
                                                       "UNION SELECT gen FROM fts_ranges WHERE playlist = ? AND kind = ?"),
                                        {playlist, kindName(kind), playlist, kindName(kind)}))
            keep.insert(row.integer(QStringLiteral("gen")));
        return keep;
    };
    const qint64 current = currentGeneration(c, kind, playlist);
    thinGenerations(c, kind, playlist, current, kept());
    DbTransaction transaction(c);
    // Read again under the lock: another writer may have committed meanwhile.
    sweepGenerations(c, kind, playlist, kept());
    transaction.commit();
}

std::set<QString> cataloguePlaylistsOfKind(DbConnection &c, CatalogueKindDb kind)
{
    std::set<QString> playlists;
    DbStatement next = c.prepare(QStringLiteral("SELECT min(playlist) AS p FROM ") + kindTable(kind) + QStringLiteral(" WHERE playlist > ?"));
    for (std::optional<QString> p = next.queryOne({QString()})->optText(QStringLiteral("p")); p;
         p = next.queryOne({*p})->optText(QStringLiteral("p")))
        playlists.insert(*p);
    for (const QString &sql : {QStringLiteral("SELECT playlist FROM catalogues WHERE kind = ?"),
                               QStringLiteral("SELECT DISTINCT playlist FROM catalogue_writers WHERE kind = ?")}) {
        for (const DbRow &row : c.query(sql, {kindName(kind)}))
            playlists.insert(row.text(QStringLiteral("playlist")));
    }
    return playlists;
}

} // namespace telvora
