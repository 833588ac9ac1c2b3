#pragma once
// The two SQL functions through which a search orders rows by the user's category order and
// usage. They read a RankingContext that travels with each request to the reader worker.

#include "catalogue/sqlite_db.h"

#include <QHash>
#include <QString>

#include <memory>

namespace telvora {

struct RankingContext {
    // Category name -> its position in the display order of the visible categories.
    QHash<QString, qint64> categoryRank;
    qint64 categoryCount = 0;
    // Row key -> decayed usage score at the time of the search.
    QHash<QString, double> usage;
};

using RankingContextPtr = std::shared_ptr<const RankingContext>;

// Registers telvora_rank(category) and telvora_usage(key) on the connection (UTF-8,
// deterministic, direct SQL only), replacing earlier registrations of the same names.
//   telvora_rank: null or '' -> categoryCount; a ranked name -> its rank; else categoryCount + 1.
//   telvora_usage: the key's score, or 0.0.
// An argument of another type (telvora_rank: not text or null; telvora_usage: not text) fails
// the statement.
void registerRankingFunctions(DbConnection &connection, const RankingContextPtr &ranking);

} // namespace telvora
