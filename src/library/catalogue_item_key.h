#pragma once
// Keys of films and series that hold across catalogues: the merged catalogue prefixes every id
// with its playlist ("<playlist>~<id>"), so stored per-item data uses the playlist and the bare id.

#include <QString>

#include <optional>

namespace telvora {

class Film;
class Series;

// The part after the first "~", else the whole id.
QString catalogueItemBareId(const QString &id);

// "<source>:<bare id>", where source is the item's own playlist, else the active catalogue
// key, else the empty text.
QString catalogueItemKey(const std::optional<QString> &sourcePlaylist, const QString &id);
QString catalogueItemKey(const Film &film);
QString catalogueItemKey(const Series &series);

// The playlist part of those keys: the given source, else the active catalogue key, else "".
QString itemPlaylistOrActive(const std::optional<QString> &sourcePlaylist);

} // namespace telvora
