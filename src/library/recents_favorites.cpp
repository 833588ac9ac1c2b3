/*
 * Reads and writes the recents and favourites lists in the preference store, and holds the rule
 * that orders recents. Channel functions use two fixed keys, while film and series functions go
 * through activeList and saveActiveList, which build the key at the call. The savers write a list
 * as given, so the caller applies movedToFrontOfRecents first to keep recents within their limit.
 */
#include "library/recents_favorites.h"

#include "base/preferences.h"
#include "library/active_key.h"

#include <optional>

namespace telvora {

namespace {

const QString kRecentChannels = QStringLiteral("recent_channel_urls");
const QString kFavoriteChannels = QStringLiteral("favorite_channel_urls");
const QString kRecentFilmsPrefix = QStringLiteral("recent_movies_");
const QString kFavoriteFilmsPrefix = QStringLiteral("favorite_movies_");
const QString kRecentSeriesPrefix = QStringLiteral("recent_series_");
const QString kFavoriteSeriesPrefix = QStringLiteral("favorite_series_");

QStringList storedList(const QString &key)
{
    return preferences().getStringList(key).value_or(QStringList());
}

QStringList activeList(const QString &prefix)
{
    const std::optional<QString> key = activeKeyed(prefix);
    return key ? storedList(*key) : QStringList();
}

bool saveActiveList(const QString &prefix, const QStringList &items)
{
    // The key is looked up again here, so the list goes to the playlist active at the save, even
    // if it was read under another one.
    const std::optional<QString> key = activeKeyed(prefix);
    return key && preferences().setStringList(*key, items);
}

} // namespace

QStringList movedToFrontOfRecents(const QStringList &recents, const QString &id)
{
    QStringList next = recents;
    // Removing first keeps a known id from appearing twice: with a, b, c, opening b gives b, a, c.
    next.removeOne(id);
    next.prepend(id);
    // A full list of 20 plus a new id makes 21, so the oldest drops off. The check matters because
    // resize would pad a shorter list with empty texts.
    if (next.size() > kRecentLimit)
        next.resize(kRecentLimit);
    return next;
}

QStringList recentChannelUrls()
{
    return storedList(kRecentChannels);
}

OrderedTextSet favoriteChannelUrls()
{
    return OrderedTextSet::fromList(storedList(kFavoriteChannels));
}

QStringList recentFilmIds()
{
    return activeList(kRecentFilmsPrefix);
}

OrderedTextSet favoriteFilmIds()
{
    return OrderedTextSet::fromList(activeList(kFavoriteFilmsPrefix));
}

QStringList recentSeriesIds()
{
    return activeList(kRecentSeriesPrefix);
}

OrderedTextSet favoriteSeriesIds()
{
    return OrderedTextSet::fromList(activeList(kFavoriteSeriesPrefix));
}

bool saveRecentChannels(const QStringList &urls)
{
    return preferences().setStringList(kRecentChannels, urls);
}

bool saveFavoriteChannels(const OrderedTextSet &urls)
{
    return preferences().setStringList(kFavoriteChannels, urls.toList());
}

bool saveRecentFilms(const QStringList &ids)
{
    return saveActiveList(kRecentFilmsPrefix, ids);
}

bool saveFavoriteFilms(const OrderedTextSet &ids)
{
    return saveActiveList(kFavoriteFilmsPrefix, ids.toList());
}

bool saveRecentSeries(const QStringList &ids)
{
    return saveActiveList(kRecentSeriesPrefix, ids);
}

bool saveFavoriteSeries(const OrderedTextSet &ids)
{
    return saveActiveList(kFavoriteSeriesPrefix, ids.toList());
}

void forgetPlaylistRecentsAndFavorites(const QString &playlistId)
{
    // The keys come from the given id and not from the active key, so a playlist that is not
    // active can be cleared too.
    for (const QString &prefix : {kFavoriteFilmsPrefix, kFavoriteSeriesPrefix, kRecentFilmsPrefix, kRecentSeriesPrefix})
        preferences().remove(prefix + playlistId);
}

void forgetChannelRecentsAndFavorites()
{
    preferences().remove(kFavoriteChannels);
    preferences().remove(kRecentChannels);
}

} // namespace telvora
