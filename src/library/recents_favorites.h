#pragma once
// The user's favourite and recently opened channels, films and series, as text lists in the
// preference store. Channel lists hold stream URLs and serve every playlist; film and series
// lists hold ids under the active catalogue key ("recent_movies_<key>" and so on).
// UI thread only. The holders emit their new state first and then call the savers.

#include "library/ordered_text_set.h"

#include <QString>
#include <QStringList>

namespace telvora {

// Recents keep this many entries, newest first.
inline constexpr qsizetype kRecentLimit = 20;

// The id moved (or added) to the front; the list cut to kRecentLimit.
QStringList movedToFrontOfRecents(const QStringList &recents, const QString &id);

// Readers: empty when nothing is stored; films and series also without an active catalogue key.
QStringList recentChannelUrls();
OrderedTextSet favoriteChannelUrls();
QStringList recentFilmIds();
OrderedTextSet favoriteFilmIds();
QStringList recentSeriesIds();
OrderedTextSet favoriteSeriesIds();

// Savers: each returns whether the list reached storage. The film and series savers store
// nothing (false) without an active catalogue key, read at the call.
bool saveRecentChannels(const QStringList &urls);
bool saveFavoriteChannels(const OrderedTextSet &urls);
bool saveRecentFilms(const QStringList &ids);
bool saveFavoriteFilms(const OrderedTextSet &ids);
bool saveRecentSeries(const QStringList &ids);
bool saveFavoriteSeries(const OrderedTextSet &ids);

// Removes the film and series lists under a removed playlist's id.
void forgetPlaylistRecentsAndFavorites(const QString &playlistId);
// The last playlist went: the channel lists, which serve every playlist, go too.
void forgetChannelRecentsAndFavorites();

} // namespace telvora
