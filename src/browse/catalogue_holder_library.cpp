// The user's library operations of the films and series holders.
#include "browse/catalogue_holder.h"

#include "library/category_order.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"

namespace telvora {

namespace {

// Maps each item type to its usage, recents, favourites and order functions, so the member bodies
// below are written once. The primary template is only declared, so a type without a
// specialization fails to compile.
template <typename T>
struct LibraryOf;

template <>
struct LibraryOf<Film> {
    static constexpr double categoryWeight = 2.0;
    static UsageMapPtr itemUsage() { return UsageStore::filmItemUsage(); }
    static UsageMapPtr categoryUsage() { return UsageStore::filmCategoryUsage(); }
    static void recordUse(const Film &film)
    {
        recordFilmItemUse(film.id());
        recordFilmCategoryUse(film.category(), categoryWeight);
    }
    static bool saveRecents(const QStringList &ids) { return saveRecentFilms(ids); }
    static bool saveFavorites(const OrderedTextSet &ids) { return saveFavoriteFilms(ids); }
    static bool storeOrder(const QStringList &order) { return storeFilmCategoryOrder(order); }
};

template <>
struct LibraryOf<Series> {
    static constexpr double categoryWeight = 1.0;
    static UsageMapPtr itemUsage() { return UsageStore::seriesItemUsage(); }
    static UsageMapPtr categoryUsage() { return UsageStore::seriesCategoryUsage(); }
    static void recordUse(const Series &series)
    {
        recordSeriesItemUse(series.id());
        recordSeriesCategoryUse(series.category(), categoryWeight);
    }
    static bool saveRecents(const QStringList &ids) { return saveRecentSeries(ids); }
    static bool saveFavorites(const OrderedTextSet &ids) { return saveFavoriteSeries(ids); }
    static bool storeOrder(const QStringList &order) { return storeSeriesCategoryOrder(order); }
};

} // namespace

template <typename T>
void CatalogueHolder<T>::refreshUsage()
{
    // A closed holder publishes nothing more, so a late call from a screen leaves the last state
    // as it was.
    if (m_closed)
        return;
    this->publish(this->state().copyWith(
        {.categoryUsage = LibraryOf<T>::categoryUsage(), .itemUsage = LibraryOf<T>::itemUsage()}));
}

template <typename T>
void CatalogueHolder<T>::recordOpened(const T &item)
{
    // Only the stored usage is counted here. The usage maps inside the state stay as they were
    // read, until refreshUsage reads them again.
    LibraryOf<T>::recordUse(item);
    const QStringList recents = movedToFrontOfRecents(*this->state().recentIds, item.id());
    // The new recents are published before they are saved, and both steps use the same list, so
    // screens don't wait for the store.
    this->publish(this->state().copyWith({.recentIds = std::make_shared<const QStringList>(recents)}));
    LibraryOf<T>::saveRecents(recents);
}

template <typename T>
bool CatalogueHolder<T>::toggleFavorite(const T &item)
{
    // Builds a changed copy, because the set in the state is shared and const. The return value is
    // read from that copy, so it tells the membership after the toggle.
    const OrderedTextSet favorites = this->state().favouriteIds->toggled(item.id());
    this->publish(this->state().copyWith({.favouriteIds = std::make_shared<const OrderedTextSet>(favorites)}));
    LibraryOf<T>::saveFavorites(favorites);
    return favorites.contains(item.id());
}

template <typename T>
void CatalogueHolder<T>::saveCategoryOrder(const QStringList &screenOrder)
{
    // This refers to the state that publish replaces, so the order is computed into a list of its
    // own first and the store is given that list, not the state's.
    const State &current = this->state();
    const QStringList &visibleNames = viewOf(current.parentalPartition()->visible)->categories();
    const QStringList order = compactCategoryOrder(screenOrder, visibleNames, *current.categoryUsage, true);
    this->publish(current.copyWith({.categoryOrder = std::make_shared<const QStringList>(order)}));
    LibraryOf<T>::storeOrder(order);
}

// The header declares the class instantiations extern and these bodies exist only in this source
// file, so each member defined here needs one line per kind. A member added without them would
// fail at link time.
template void CatalogueHolder<Film>::refreshUsage();
template void CatalogueHolder<Series>::refreshUsage();
template void CatalogueHolder<Film>::recordOpened(const Film &);
template void CatalogueHolder<Series>::recordOpened(const Series &);
template bool CatalogueHolder<Film>::toggleFavorite(const Film &);
template bool CatalogueHolder<Series>::toggleFavorite(const Series &);
template void CatalogueHolder<Film>::saveCategoryOrder(const QStringList &);
template void CatalogueHolder<Series>::saveCategoryOrder(const QStringList &);

} // namespace telvora
