#pragma once
// Which items a films or series list shows: all of them, the favourites, the recents or one
// category; its title and grid key, and the items themselves.

#include "browse/catalogue_state.h"
#include "catalogue/kinds.h"

#include <QString>

#include <optional>

namespace telvora {

class AppLocalizations;

// At most one of the three is set; none means every item.
struct BrowseFilter {
    std::optional<QString> category;
    bool favorites = false;
    bool recents = false;

    static BrowseFilter all() { return {}; }
    static BrowseFilter ofCategory(const QString &name) { return {name, false, false}; }
    static BrowseFilter favoritesOnly() { return {std::nullopt, true, false}; }
    static BrowseFilter recentsOnly() { return {std::nullopt, false, true}; }
    bool isAll() const { return !category && !favorites && !recents; }
    bool operator==(const BrowseFilter &) const = default;
};

// "Favorites", "Recently watched", the category's name, or "All movies" / "All series".
QString browseFilterTitle(const AppLocalizations &l10n, CatalogueKind kind, const BrowseFilter &filter);
// The grid's key: "★" for favourites, "⏱" for recents, the category, else empty.
QString browseFilterGridKey(const BrowseFilter &filter);

// The items a filter shows: the visible favourites, the visible recents, the category (from the
// hidden part for a controlled one), or all visible items ranked.
template <typename T>
CatalogueListPtr<T> shownItems(const CatalogueState<T> &state, const BrowseFilter &filter)
{
    if (filter.favorites)
        return state.favorites();
    if (filter.recents)
        return state.recents();
    if (filter.category)
        return state.ofCategory(*filter.category);
    return state.allRanked();
}

} // namespace telvora
