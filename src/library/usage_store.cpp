/*
 * Counts the use of channels, films, series and categories as scores that decay with time. A
 * record function settles the playlist key, the caller's for live and the active one for films and
 * series; then bumpItem or bumpCategory copies the stored map, raises one entry and writes the
 * whole map back. Readers share a decode cache that compares texts, so a write needs no
 * invalidation: the next read sees a different text and decodes it. Shared maps are never changed
 * in place.
 */
#include "library/usage_store.h"

#include "base/clock.h"
#include "base/json.h"
#include "base/preferences.h"
#include "catalogue/records.h"
#include "library/text_decode_cache.h"
#include "sources/playlist_registry.h"

#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace telvora {

namespace {

constexpr double kEpisodeCategoryWeight = 2.0;

TextDecodeCache<UsageMap> &usageCache()
{
    static TextDecodeCache<UsageMap> cache;
    return cache;
}

// One shared empty map stands in for missing data, so callers can dereference the result without a
// null check.
const UsageMapPtr &emptyUsage()
{
    static const UsageMapPtr empty = std::make_shared<const UsageMap>();
    return empty;
}

UsageMapPtr activeUsage(CatalogueKind kind, bool items)
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    if (!key)
        return emptyUsage();
    return UsageStore::readUsageMap(items ? UsageStore::itemUsageKey(kind, *key)
                                          : UsageStore::categoryUsageKey(kind, *key));
}

void raise(UsageMap &map, const QString &key, double weight, qint64 now)
{
    const auto old = map.find(key);
    // The old score is first brought down to its value at now, then the weight is added and the
    // entry dated now. A score that has decayed to 0.4 becomes 1.4 after a raise by 1.0; a new key
    // starts from 0.
    const double before = old == map.end() ? 0.0 : old->second.decayedScore(now);
    map.insert_or_assign(key, UsageEntry(before + weight, now));
}

void prune(UsageMap &map, qint64 now)
{
    // Faded entries go first, so they do not count towards the size limit. A score of exactly 0.05
    // stays.
    std::erase_if(map, [now](const auto &item) { return item.second.decayedScore(now) < kUsagePruneBelow; });
    if (qsizetype(map.size()) <= kItemUsageLimit)
        return;
    // The iterators stay valid because map is left untouched until kept replaces it at the end.
    std::vector<std::pair<double, UsageMap::const_iterator>> ranked;
    ranked.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        ranked.emplace_back(it->second.decayedScore(now), it);
    // Only the split matters, not the order within it, so a full sort is spared. With 1001 entries
    // the lowest score lands last and is dropped. The early return above guarantees that the split
    // point lies inside the list.
    std::nth_element(ranked.begin(), ranked.begin() + kItemUsageLimit, ranked.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    UsageMap kept;
    for (auto it = ranked.cbegin(); it != ranked.cbegin() + kItemUsageLimit; ++it)
        kept.insert(*it->second);
    map = std::move(kept);
}

bool store(const QString &key, const UsageMap &map)
{
    QJsonObject json;
    for (const auto &[name, entry] : map)
        json.insert(name, entry.toJson());
    return preferences().setString(key, compactJsonText(json));
}

bool hasCategory(const std::optional<QString> &category)
{
    return category && !category->isEmpty();
}

// Films and series record under the active catalogue key, read at the call.
bool recordActiveItem(CatalogueKind kind, const QString &id)
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    return key && UsageStore::bumpItem(kind, *key, id);
}

bool recordActiveCategory(CatalogueKind kind, const std::optional<QString> &category, double weight)
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    // The checks run left to right, so neither optional is dereferenced while empty.
    return key && hasCategory(category) && UsageStore::bumpCategory(kind, *key, *category, weight);
}

} // namespace

namespace UsageStore {

QString itemUsageKey(CatalogueKind kind, const QString &playlistKey)
{
    return QStringLiteral("item_usage_") + catalogueKindKey(kind) + QLatin1Char('_') + playlistKey;
}

QString categoryUsageKey(CatalogueKind kind, const QString &playlistKey)
{
    return QStringLiteral("category_usage_") + catalogueKindKey(kind) + QLatin1Char('_') + playlistKey;
}

UsageMap parseUsageMap(const QString &text)
{
    const std::optional<QJsonObject> parsed = jsonObjectFromText(text);
    if (!parsed)
        return {};
    const QJsonObject &json = *parsed;
    UsageMap map;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        std::optional<UsageEntry> entry = UsageEntry::fromJson(it.value());
        // Dropping everything means that the next raise starts from an empty map and overwrites
        // the damaged text.
        if (!entry)
            return {};
        map.insert_or_assign(it.key(), *entry);
    }
    return map;
}

UsageMapPtr readUsageMap(const QString &key)
{
    return usageCache().read(key, parseUsageMap, emptyUsage());
}

UsageMapPtr liveItemUsage(const std::optional<QString> &playlistKey)
{
    return playlistKey ? readUsageMap(itemUsageKey(CatalogueKind::live, *playlistKey)) : emptyUsage();
}

UsageMapPtr liveCategoryUsage(const std::optional<QString> &playlistKey)
{
    return playlistKey ? readUsageMap(categoryUsageKey(CatalogueKind::live, *playlistKey)) : emptyUsage();
}

UsageMapPtr filmItemUsage()
{
    return activeUsage(CatalogueKind::movies, true);
}

UsageMapPtr filmCategoryUsage()
{
    return activeUsage(CatalogueKind::movies, false);
}

UsageMapPtr seriesItemUsage()
{
    return activeUsage(CatalogueKind::series, true);
}

UsageMapPtr seriesCategoryUsage()
{
    return activeUsage(CatalogueKind::series, false);
}

bool bumpItem(CatalogueKind kind, const QString &playlistKey, const QString &itemKey)
{
    const QString key = itemUsageKey(kind, playlistKey);
    // One reading of the clock serves both steps, so raise and prune score the entries at the same
    // instant.
    const qint64 now = appClock().nowMicros();
    UsageMap map = *readUsageMap(key);
    raise(map, itemKey, 1.0, now);
    prune(map, now);
    return store(key, map);
}

bool bumpCategory(CatalogueKind kind, const QString &playlistKey, const QString &category, double weight)
{
    const QString key = categoryUsageKey(kind, playlistKey);
    const qint64 now = appClock().nowMicros();
    UsageMap map = *readUsageMap(key);
    raise(map, category, weight, now);
    return store(key, map);
}

void forgetPlaylist(const QString &playlistId)
{
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movies, CatalogueKind::series}) {
        preferences().remove(categoryUsageKey(kind, playlistId));
        preferences().remove(itemUsageKey(kind, playlistId));
    }
}

bool renameItems(CatalogueKind kind, const QString &playlistKey, const ItemKeyRename &rename)
{
    const QString key = itemUsageKey(kind, playlistKey);
    const UsageMapPtr stored = readUsageMap(key);
    UsageMap map = *stored;
    bool changed = false;
    // The loop walks the stored map and edits the copy, so erasing cannot upset the iteration and
    // a freshly given name is not visited again.
    for (const auto &[name, entry] : *stored) {
        const std::optional<QString> renamed = rename(name);
        if (!renamed)
            continue;
        map.erase(name);
        // try_emplace leaves an existing entry alone: renaming a to b when b is present drops a's
        // score, and b keeps its own.
        map.try_emplace(*renamed, entry);
        changed = true;
    }
    // False can mean that no key was renamed, not just that the write failed.
    return changed && store(key, map);
}

} // namespace UsageStore

bool recordChannelItemUse(const std::optional<QString> &playlistKey, const QString &channelUrl)
{
    return playlistKey && UsageStore::bumpItem(CatalogueKind::live, *playlistKey, channelUrl);
}

bool recordChannelCategoryUse(const std::optional<QString> &playlistKey, const std::optional<QString> &category,
                              double weight)
{
    return playlistKey && hasCategory(category) &&
           UsageStore::bumpCategory(CatalogueKind::live, *playlistKey, *category, weight);
}

bool recordFilmItemUse(const QString &filmId)
{
    return recordActiveItem(CatalogueKind::movies, filmId);
}

bool recordFilmCategoryUse(const std::optional<QString> &category, double weight)
{
    return recordActiveCategory(CatalogueKind::movies, category, weight);
}

bool recordSeriesItemUse(const QString &seriesId)
{
    return recordActiveItem(CatalogueKind::series, seriesId);
}

bool recordSeriesCategoryUse(const std::optional<QString> &category, double weight)
{
    return recordActiveCategory(CatalogueKind::series, category, weight);
}

void recordSeriesUsage(const Series &series)
{
    // The results are ignored and the calls are independent, so a series without a category still
    // gets its own count.
    recordSeriesItemUse(series.id());
    recordSeriesCategoryUse(series.category(), kEpisodeCategoryWeight);
}

} // namespace telvora
