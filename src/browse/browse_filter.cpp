/*
 * Turns a filter into its title and its grid key. Both functions test favourites, then recents,
 * then the category, the same order as shownItems, so title, key and items would agree even if
 * more than one field were set.
 */
#include "browse/browse_filter.h"

#include "shell/localization.h"

namespace telvora {

QString browseFilterTitle(const AppLocalizations &l10n, CatalogueKind kind, const BrowseFilter &filter)
{
    if (filter.favorites)
        return l10n.tx(QStringLiteral("Favorites"), QStringLiteral("Favoris"));
    if (filter.recents)
        return l10n.tx(QStringLiteral("Recently watched"), QStringLiteral("Vus récemment"));
    if (filter.category)
        return *filter.category;
    return kind == CatalogueKind::movies ? l10n.tx(QStringLiteral("All movies"), QStringLiteral("Tous les films"))
                                         : l10n.tx(QStringLiteral("All series"), QStringLiteral("Toutes les séries"));
}

QString browseFilterGridKey(const BrowseFilter &filter)
{
    if (filter.favorites)
        return QStringLiteral("★");
    if (filter.recents)
        return QStringLiteral("⏱");
    return filter.category.value_or(QString());
}

} // namespace telvora
