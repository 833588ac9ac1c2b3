/*
 * Builds per-item keys from a playlist and an id without its playlist prefix, so "p1~42" from p1
 * gives "p1:42".
 */
#include "library/catalogue_item_key.h"

#include "catalogue/records.h"
#include "sources/playlist_registry.h"

namespace telvora {

QString catalogueItemBareId(const QString &id)
{
    // Only the first tilde separates: "p1~a~b" gives "a~b".
    const qsizetype tilde = id.indexOf(QLatin1Char('~'));
    return tilde < 0 ? id : id.mid(tilde + 1);
}

QString itemPlaylistOrActive(const std::optional<QString> &sourcePlaylist)
{
    // A source that is present but empty is used as it is, without falling back to the active key.
    if (sourcePlaylist)
        return *sourcePlaylist;
    return PlaylistRegistry::activeCatalogueKey().value_or(QString());
}

QString catalogueItemKey(const std::optional<QString> &sourcePlaylist, const QString &id)
{
    return itemPlaylistOrActive(sourcePlaylist) + QLatin1Char(':') + catalogueItemBareId(id);
}

QString catalogueItemKey(const Film &film)
{
    return catalogueItemKey(film.source(), film.id());
}

QString catalogueItemKey(const Series &series)
{
    return catalogueItemKey(series.source(), series.id());
}

} // namespace telvora
