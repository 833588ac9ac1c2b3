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

// Opens its own connection (cache 8192 KiB); in one BEGIN IMMEDIATE transaction drops the
// generations before the current one, stores the programmes under the next generation and
// points the guide's catalogues row at it, also with no programme at all. Returns the count;
// a failure rolls back and leaves the current guide as it was.
qint64 importGuide(const CatalogueTarget &target, const ProgrammesByChannel &programmesByChannel);

// Inserts the programmes under gen inside the caller's transaction; returns the count.
qint64 insertProgrammes(const CatalogueTarget &target, DbConnection &connection, qint64 gen,
                        const ProgrammesByChannel &programmesByChannel);

// The programme of the guide channel on at atMillis in generation gen of the playlist's guide
// (the latest start when several overlap); null when none.
ProgrammePtr storedProgrammeAt(DbConnection &connection, const QString &playlist, qint64 gen, const QString &channel,
                               qint64 atMillis);

} // namespace telvora
