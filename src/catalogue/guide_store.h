#pragma once
// Storage of a parsed programme guide as a new generation of one playlist's guide kind. Called
// by the guide download job in its worker; blocking.

#include "catalogue/programme.h"
#include "catalogue/sqlite_db.h"
#include "catalogue/writer.h"

#include <QString>

#include <utility>
#include <vector>

namespace telvora {

// Guide channel id -> its programmes, entries and programmes in the order they are stored.
using ProgrammesByChannel = std::vector<std::pair<QString, std::vector<ProgrammePtr>>>;

// One programme of a held guide: its times (microseconds since the epoch), the index of its
// title in the guide's titles, and its place among its channel's programmes as they were read.
struct HeldProgramme {
    qint64 start;
    qint64 stop;
    quint32 title;
    quint32 order;
};

// A parsed guide held compactly, as the millions of programmes of a large panel's guide need:
// each title once, each programme in 24 bytes. Channels and programmes in the order stored.
struct HeldGuide {
    std::vector<QString> titles;
    std::vector<std::pair<QString, std::vector<HeldProgramme>>> channels;

    static HeldGuide of(const ProgrammesByChannel &programmesByChannel);
};

// Opens its own connection (cache 8192 KiB); in one BEGIN IMMEDIATE transaction drops the
// generations before the current one, stores the programmes under the next generation and
// points the guide's catalogues row at it, also with no programme at all. Returns the count;
// a failure rolls back and leaves the current guide as it was.
qint64 importHeldGuide(const CatalogueTarget &target, const HeldGuide &guide);
qint64 importGuide(const CatalogueTarget &target, const ProgrammesByChannel &programmesByChannel);

// Inserts the programmes under gen inside the caller's transaction; returns the count.
qint64 insertProgrammes(const CatalogueTarget &target, DbConnection &connection, qint64 gen, const HeldGuide &guide);

// The programme of the guide channel on at atMillis in generation gen of the playlist's guide
// (the latest start when several overlap); null when none.
ProgrammePtr storedProgrammeAt(DbConnection &connection, const QString &playlist, qint64 gen, const QString &channel,
                               qint64 atMillis);

} // namespace telvora
