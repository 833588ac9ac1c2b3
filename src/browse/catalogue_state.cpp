/*
 * Builds, copies and compares the state values of the films and series holders, and derives the
 * screens' lists from them. Each list getter first takes the parental split, then the view of its
 * visible or hidden part, and lets that view rank or pick the rows. The state itself caches
 * nothing, so a copy that differs in one field needs no invalidation. The template bodies can stay
 * here because both kinds are instantiated at the end.
 */
#include "browse/catalogue_state.h"

#include "base/state_holder.h"

namespace telvora {

namespace {

// The favourite ids as the key set the view ranks, one set per favourites object.
struct FavoriteKeysMemo {
    // Held as a shared pointer, so the set's address cannot be reused by a newer set while the
    // memo still compares against it.
    IdSetPtr source;
    KeySetPtr keys;
};

} // namespace

QString catalogueStatusName(CatalogueStatus status)
{
    switch (status) {
    case CatalogueStatus::idle: return QStringLiteral("idle");
    case CatalogueStatus::loading: return QStringLiteral("loading");
    case CatalogueStatus::ready: return QStringLiteral("ready");
    case CatalogueStatus::failed: return QStringLiteral("failed");
    case CatalogueStatus::unsupported: return QStringLiteral("unsupported");
    }
    // Reached only with a value outside the enum. The switch has no default, so compilers can warn
    // when a new status is not handled.
    return QString();
}

template <typename T>
const CatalogueState<T> &CatalogueState<T>::initial()
{
    static const CatalogueState state = [] {
        // Empty objects stand in for null pointers, because isFavorite() and favorites()
        // dereference favouriteIds without a check.
        const KeyListPtr noKeys = std::make_shared<const QStringList>();
        const UsageMapPtr noUsage = std::make_shared<const UsageMap>();
        CatalogueState s;
        s.list = emptyCatalogueList<T>();
        s.categoryOrder = noKeys;
        s.categoryUsage = noUsage;
        s.itemUsage = noUsage;
        s.favouriteIds = std::make_shared<const OrderedTextSet>();
        s.recentIds = noKeys;
        s.controlledCategories = noControlledCategories();
        return s;
    }();
    return state;
}

template <typename T>
const CatalogueState<T> &CatalogueState<T>::unsupported()
{
    static const CatalogueState state = initial().copyWith({.status = CatalogueStatus::unsupported});
    return state;
}

template <typename T>
CatalogueState<T> CatalogueState<T>::copyWith(const CatalogueChange &change) const
{
    // Copies pointers, not collections: after a change of status alone, both states share the same
    // usage maps and id lists.
    CatalogueState next = *this;
    replaceIfSet(next.status, change.status);
    replaceIfSet(next.categoryOrder, change.categoryOrder);
    replaceIfSet(next.categoryUsage, change.categoryUsage);
    replaceIfSet(next.itemUsage, change.itemUsage);
    replaceIfSet(next.favouriteIds, change.favouriteIds);
    replaceIfSet(next.recentIds, change.recentIds);
    replaceIfSet(next.controlledCategories, change.controlledCategories);
    return next;
}

template <typename T>
bool CatalogueState<T>::isFavorite(const T &item) const
{
    return favouriteIds->contains(tableSpecOf<T>().keyOf(item));
}

template <typename T>
CatalogueListPtr<T> CatalogueState<T>::allRanked() const
{
    return viewOf(parentalPartition()->visible)->rankedCategory(std::nullopt, itemUsage);
}

template <typename T>
CatalogueListPtr<T> CatalogueState<T>::ofCategory(const QString &category) const
{
    const ParentalPartitionPtr<T> split = parentalPartition();
    // The reference points into the split, so the local pointer to the split must stay alive until
    // the view has been taken.
    const CatalogueListPtr<T> &part = isCategoryHidden(category) ? split->hidden : split->visible;
    return viewOf(part)->rankedCategory(category, itemUsage);
}

template <typename T>
CatalogueListPtr<T> CatalogueState<T>::favorites() const
{
    const CatalogueViewPtr<T> view = viewOf(parentalPartition()->visible);
    FavoriteKeysMemo &memo = view->template attached<FavoriteKeysMemo>();
    // Compares the set object, not its ids: a state copied with another status keeps the pointer
    // and can reuse the keys, while a new set with equal ids rebuilds them. A fresh memo has a
    // null source, so the first call builds.
    if (memo.source != favouriteIds) {
        const QStringList &ids = favouriteIds->toList();
        memo.keys = std::make_shared<const QSet<QString>>(ids.cbegin(), ids.cend());
        memo.source = favouriteIds;
    }
    return view->rowsInKeySet(memo.keys, itemUsage);
}

template <typename T>
CatalogueListPtr<T> CatalogueState<T>::recents() const
{
    return viewOf(parentalPartition()->visible)->rowsByKeys(recentIds);
}

template <typename T>
bool CatalogueState<T>::operator==(const CatalogueState &other) const
{
    // The cheap checks come first; && stops at the first difference, so elements are compared only
    // when status and list already agree.
    return status == other.status && sameListOrBothEmpty(list, other.list) && sameContents(categoryOrder, other.categoryOrder) &&
           sameContents(categoryUsage, other.categoryUsage) && sameContents(itemUsage, other.itemUsage) &&
           sameContents(favouriteIds, other.favouriteIds) && sameContents(recentIds, other.recentIds) &&
           sameContents(controlledCategories, other.controlledCategories);
}

// Without these two lines the members would have no definition to link against; another record
// kind needs its own line here.
template struct CatalogueState<Film>;
template struct CatalogueState<Series>;

} // namespace telvora
