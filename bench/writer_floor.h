#pragma once
// The floor of a catalogue write: the same rows through one bare prepared INSERT loop, committed
// every writer batch as the writer does, then the same range fill, name blocks and recount as
// plain SQL; nothing of ours between the rows and SQLite. Channels (playlist "100") or films,
// by the records' kind.

#include "catalogue/guide_store.h"
#include "catalogue/records.h"

#include <QString>

#include <vector>

namespace telvora::bench {

void floorWrite(const QString &path, const std::vector<CatalogueRecord> &records);
// Seconds of floorWrite on a fresh database at path.
double floorSeconds(const QString &path, const std::vector<CatalogueRecord> &records);
// The same for programmes of a guide (playlist "100", generation 1), including the connection.
double guideFloorSeconds(const QString &path, const HeldGuide &guide);

} // namespace telvora::bench
