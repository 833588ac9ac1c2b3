#pragma once
// The two statements of the programme-title search: over a paged channel list of the database
// (one generation, joined to each source playlist's current guide), and over the guide
// generations of the active playlists for a channel list held in memory. Pure text builders;
// the guide side decides when a search runs and maps the rows.

#include "catalogue/sqlite_db.h"

#include <QString>

#include <utility>
#include <vector>

namespace telvora {

struct CatalogueQuery {
    QString sql;
    std::vector<DbValue> params;
};

// A programme counts when it is on now and started within this window.
inline constexpr qint64 kProgrammeSearchWindowMs = 43'200'000;
inline constexpr int kProgrammeSearchLimit = 100;

// The list positions below this are searched channel by channel; those from it on, from the
// programmes on now.
inline constexpr qint64 kProgrammeSearchHeadChannels = 5'000;

// whereSql/whereArgs: the list's filter condition with the table alias "c". query: trimmed and
// lower-cased. Rows: the channel columns and title, start, stop of the earliest matching
// programme, in list order, at most 100. headChannels: tests lower it.
CatalogueQuery programmeSearchOnList(const QString &whereSql, const std::vector<DbValue> &whereArgs,
                                     const QString &query, qint64 nowMillis,
                                     qint64 headChannels = kProgrammeSearchHeadChannels);

// guideGens: (playlist id, current guide generation) in the order of the active playlists; not
// empty. Rows: playlist, channel, title, start, stop, latest start first.
CatalogueQuery programmeSearchInGuides(const std::vector<std::pair<QString, qint64>> &guideGens,
                                       const QString &query, qint64 nowMillis);

} // namespace telvora
