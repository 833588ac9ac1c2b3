#pragma once
// The user's usage counters per kind and playlist key: "item_usage_<kind>_<key>" (stream URLs,
// film ids or series ids; pruned) and "category_usage_<kind>_<key>" (category names; never
// pruned), each a JSON object {key: {"s", "t"}} in the preference store. Reads are cached per
// preference key while the stored text is unchanged. UI thread only.

#include "catalogue/kinds.h"
#include "catalogue/usage_entry.h"

#include <QString>

#include <functional>
#include <optional>

namespace telvora {

class Series;

// Item entries below this decayed score go at the next raise of their map.
inline constexpr double kUsagePruneBelow = 0.05;
// Item maps keep at most this many entries, the highest decayed scores.
inline constexpr qsizetype kItemUsageLimit = 1000;

namespace UsageStore {

QString itemUsageKey(CatalogueKind kind, const QString &playlistKey);
QString categoryUsageKey(CatalogueKind kind, const QString &playlistKey);

// The map stored under a preference key: empty when absent or unreadable; the same object
// while the stored text is unchanged.
UsageMapPtr readUsageMap(const QString &key);
// One malformed member (or invalid JSON, or not an object) makes the whole map empty.
UsageMap parseUsageMap(const QString &text);

UsageMapPtr liveItemUsage(const std::optional<QString> &playlistKey);
UsageMapPtr liveCategoryUsage(const std::optional<QString> &playlistKey);
// Under the active catalogue key; empty without one.
UsageMapPtr filmItemUsage();
UsageMapPtr filmCategoryUsage();
UsageMapPtr seriesItemUsage();
UsageMapPtr seriesCategoryUsage();

// Raise by 1, prune, store. Returns whether the text reached storage.
bool bumpItem(CatalogueKind kind, const QString &playlistKey, const QString &itemKey);
// Raise by weight, store.
bool bumpCategory(CatalogueKind kind, const QString &playlistKey, const QString &category, double weight);

// Removes both maps of every kind under a removed playlist's id.
void forgetPlaylist(const QString &playlistId);

// Gives each item key that `rename` maps a new name, keeping its entry; an entry already under
// the new name stays as it is. Stores only when something changed; returns whether it did.
using ItemKeyRename = std::function<std::optional<QString>(const QString &key)>;
bool renameItems(CatalogueKind kind, const QString &playlistKey, const ItemKeyRename &rename);

} // namespace UsageStore

// The recording operations. Each records nothing (and returns false) without a playlist key,
// and the category ones also without a category or with an empty one; otherwise they return
// whether the text reached storage.
bool recordChannelItemUse(const std::optional<QString> &playlistKey, const QString &channelUrl);
bool recordChannelCategoryUse(const std::optional<QString> &playlistKey, const std::optional<QString> &category,
                              double weight = 1.0);
// Films and series: under the active catalogue key, read at the call.
bool recordFilmItemUse(const QString &filmId);
bool recordFilmCategoryUse(const std::optional<QString> &category, double weight = 1.0);
bool recordSeriesItemUse(const QString &seriesId);
bool recordSeriesCategoryUse(const std::optional<QString> &category, double weight = 1.0);
// An episode starts playing: the series +1, its category +2.0.
void recordSeriesUsage(const Series &series);

} // namespace telvora
