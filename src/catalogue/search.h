#pragma once
// The name search of a paged catalogue list: one statement per kind, run on the catalogue
// reader, that finds the rows of the list's generation whose lower-case name contains the
// query, keeps the visible categories and orders the rows by the user's category order and
// usage. Queries of 3 characters or more without "%", "_" or a backslash preselect candidates
// through the generation's window of the trigram index; the others scan the generation.

#include "catalogue/db_list.h"
#include "catalogue/ranking.h"
#include "catalogue/usage_entry.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace telvora {

inline constexpr int kSearchPageSize = 100;

// The longest query searched, in UTF-16 units: far longer than any name, and far below what
// SQLite's LIKE takes. A longer one (a paste) searches its first part.
inline constexpr int kMaxSearchQueryLength = 200;
// The query cut to that length, never inside a surrogate pair.
QString boundedSearchQuery(const QString &query);

// A window holding more candidates than this is not ranked row by row: the search walks the
// visible categories in display order instead, which stops as soon as the page is full. Tests
// lower it.
inline constexpr int kSearchWindowCandidateLimit = 400;
int searchWindowCandidateLimit();
void setSearchWindowCandidateLimit(int limit);

template <typename T>
struct SearchPage {
    // At most kSearchPageSize records, in rank order.
    std::vector<RecordPtr<T>> items;
    // A further match exists.
    bool hasMore = false;
};

struct CatalogueSearchQuery {
    QString sql;
    std::vector<DbValue> params;
    RankingContextPtr ranking;
    // Whether the statement reads candidates through the search range.
    bool usesRange = false;
};

// (first rowid, last rowid) of the list's generation in the kind's full-text table, or none
// when the generation has no search range. Reads on the UI connection.
template <typename T>
std::optional<std::pair<qint64, qint64>> searchWindow(const DbList<T> &list);

// query: trimmed and lower-cased by the caller; orderedCategories: the display order of the
// visible categories; itemUsage: the kind's usage map (may be null).
template <typename T>
CatalogueSearchQuery searchQuery(const DbList<T> &list, const QString &query, const QStringList &orderedCategories,
                                 const UsageMapPtr &itemUsage);

// Matches, visible categories in display order, then rows without a category; within one,
// higher decayed usage first, then the kind's order, then pos. Errors of the reader and of its
// fallback reach the caller.
// The answer is that of searchQuery's statement, found in a few cheaper steps on the reader:
// first the positions of every row that can reach the page (the window's candidates, or the
// leading matches of a walk through the categories in rank order plus every row with a usage
// score), then searchQuery's ranking over those positions only.
template <typename T>
QCoro::Task<SearchPage<T>> searchDbCatalogue(DbListPtr<T> list, QString query, QStringList orderedCategories,
                                             UsageMapPtr itemUsage);

} // namespace telvora
