/*
 * Turns a catalogue's load status and kind into what a films or series screen displays: first the
 * choice of panel, then the message for that panel, plus the count lines and the favourite notice.
 * The functions keep no state, so the same arguments and language give the same choice. Wording
 * goes to l10n.tx as an English and French pair, and both must change together. Panels without a
 * message give an empty string.
 */
#include "browse/catalogue_screen_texts.h"

#include "shell/localization.h"

namespace telvora {

namespace {

// Any kind other than movies, live included, gets the series wording from the callers below.
bool isFilms(CatalogueKind kind)
{
    return kind == CatalogueKind::movies;
}

} // namespace

CatalogueScreenPanel catalogueScreenPanel(CatalogueStatus status, bool listEmpty)
{
    // Tested before the list, so an unsupported catalogue gets this panel even if rows are
    // present.
    if (status == CatalogueStatus::unsupported)
        return CatalogueScreenPanel::unsupported;
    // Rows outrank the remaining statuses: failed or loading with 20 rows at hand still shows the
    // layout, and only an empty list reaches the switch.
    if (!listEmpty)
        return CatalogueScreenPanel::layout;
    switch (status) {
    case CatalogueStatus::failed: return CatalogueScreenPanel::failed;
    // A load that hasn't begun reads as one in progress, so the viewer doesn't see the empty panel
    // before a load has finished.
    case CatalogueStatus::idle:
    case CatalogueStatus::loading: return CatalogueScreenPanel::loading;
    case CatalogueStatus::ready: return CatalogueScreenPanel::empty;
    // Already returned above; listed so that the switch names each status without a default.
    case CatalogueStatus::unsupported: break;
    }
    return CatalogueScreenPanel::unsupported;
}

QString catalogueScreenPanelName(CatalogueScreenPanel panel)
{
    switch (panel) {
    case CatalogueScreenPanel::unsupported: return QStringLiteral("unsupported");
    case CatalogueScreenPanel::failed: return QStringLiteral("failed");
    case CatalogueScreenPanel::loading: return QStringLiteral("loading");
    case CatalogueScreenPanel::empty: return QStringLiteral("empty");
    case CatalogueScreenPanel::layout: return QStringLiteral("layout");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString catalogueScreenPanelText(const AppLocalizations &l10n, CatalogueKind kind, CatalogueScreenPanel panel)
{
    const bool films = isFilms(kind);
    switch (panel) {
    case CatalogueScreenPanel::unsupported:
        return films ? l10n.tx(QStringLiteral("Movies are only available for Xtream playlists."),
                               QStringLiteral("Les films ne sont disponibles que pour les playlists Xtream."))
                     : l10n.tx(QStringLiteral("Series are only available for Xtream playlists."),
                               QStringLiteral("Les séries ne sont disponibles que pour les playlists Xtream."));
    case CatalogueScreenPanel::failed:
        return films ? l10n.tx(QStringLiteral("Couldn't load the movies."), QStringLiteral("Impossible de charger les films."))
                     : l10n.tx(QStringLiteral("Couldn't load the series."), QStringLiteral("Impossible de charger les séries."));
    case CatalogueScreenPanel::loading:
        return l10n.tx(QStringLiteral("Loading the catalogue…"), QStringLiteral("Chargement du catalogue…"));
    case CatalogueScreenPanel::empty:
        return films ? l10n.tx(QStringLiteral("No movies in this playlist."), QStringLiteral("Aucun film dans cette playlist."))
                     : l10n.tx(QStringLiteral("No series in this playlist."), QStringLiteral("Aucune série dans cette playlist."));
    case CatalogueScreenPanel::layout: break;
    }
    return QString();
}

QString catalogueCountLine(const AppLocalizations &l10n, CatalogueKind kind, qint64 count)
{
    // The three forms are translated first and plural picks one, with %1 still in place. A count
    // of 12 that picks "%1 movies" becomes "12 movies" below, while calling arg on a form without
    // the marker would make Qt print a warning.
    const QString line =
        isFilms(kind) ? l10n.plural(count, l10n.tx(QStringLiteral("%1 movies"), QStringLiteral("%1 films")),
                                    l10n.tx(QStringLiteral("1 movie"), QStringLiteral("1 film")),
                                    l10n.tx(QStringLiteral("No movies"), QStringLiteral("Aucun film")))
                      : l10n.plural(count, l10n.tx(QStringLiteral("%1 series"), QStringLiteral("%1 séries")),
                                    l10n.tx(QStringLiteral("1 series"), QStringLiteral("1 série")),
                                    l10n.tx(QStringLiteral("No series"), QStringLiteral("Aucune série")));
    // The zero and one forms carry no number.
    return line.contains(QLatin1String("%1")) ? line.arg(count) : line;
}

QString favoriteNoticeTail(const AppLocalizations &l10n, bool added)
{
    // The leading space is part of the text, so the tail can be joined straight onto whatever
    // precedes it.
    return added ? l10n.tx(QStringLiteral(" added to favorites"), QStringLiteral(" ajouté aux favoris"))
                 : l10n.tx(QStringLiteral(" removed from favorites"), QStringLiteral(" retiré des favoris"));
}

} // namespace telvora
