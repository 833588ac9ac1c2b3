#pragma once
// Opening a playlist's stored catalogue as paged lists, its per-category row counts, and the
// process-wide caches that keep the open list of the active catalogue key. Every read runs
// synchronously on the user-interface connection (UI thread only); without it they fail.

#include "catalogue/db_list.h"

#include <map>

namespace telvora {

// The catalogue row of one playlist and kind.
struct CatalogueStamp {
    qint64 count = 0;
    qint64 gen = 0;
    // Microseconds since the epoch (stored as milliseconds).
    qint64 updatedAt = 0;
    bool operator==(const CatalogueStamp &) const = default;
};

std::optional<CatalogueStamp> readCatalogueStamp(CatalogueKindDb kind, const QString &playlist);

// Category (none for rows without one) to its row count.
using CategoryCounts = std::map<std::optional<QString>, qint64>;

// From the stored per-category counts of the generation, or, when the generation has none
// (databases filled before they were kept), counted on the table; then narrowed to the filter's
// category sets.
CategoryCounts categoryCountsOf(const CatalogueFilter &filter, CatalogueKindDb kind);

// A paged list of the filter's rows in stored order ("pos"); its length is the sum of the
// counts, so opening reads no catalogue row.
template <typename T>
DbListPtr<T> openDbList(const CatalogueTableSpec<T> &spec, const CatalogueFilter &filter);

// The playlist's catalogue of the table description's kind at its current generation, all categories; an
// empty memory list when there is no catalogue row or its count is 0. The list keeps that
// generation; a refresh needs a new list.
template <typename T>
CatalogueListPtr<T> openCatalogueList(const CatalogueTableSpec<T> &spec, const QString &playlist);

// The list still shows the playlist's catalogue of its kind as stored now: a paged list on the
// current generation, or an empty list while the catalogue has no rows. A later commit, or a
// merge of "mix", makes it stale, and the one after deletes its rows. Rows held in memory count
// as current: they are not read from the database.
template <typename T>
bool isCurrentCatalogueList(const CatalogueList<T> &list, const QString &playlist);

// Catalogue key to the list opened for it. Every store replaces the whole map.
template <typename T>
using CatalogueListCache = std::map<QString, CatalogueListPtr<T>>;

struct CatalogueListCaches {
    CatalogueListCache<Channel> channels;
    CatalogueListCache<Film> films;
    CatalogueListCache<Series> series;
    void clear();
};
// Process-wide, UI thread only; emptied at storage start-up.
CatalogueListCaches &catalogueListCaches();

// The cached channel list of a key, or the shared empty list.
CatalogueListPtr<Channel> cachedChannelList(const QString &key);

// Empties the map, then stores the one entry.
template <typename Map, typename Key, typename Value>
void replaceWithSingleEntry(Map &cache, const Key &key, const Value &value)
{
    cache.clear();
    cache.emplace(key, value);
}

} // namespace telvora
