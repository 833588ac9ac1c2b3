/*
 * Answers which categories a list shows, in what order, and which are hidden by the controlled
 * set. The accessors of CategoryBrowseFields first obtain the parental split, then count or order
 * the categories of its visible or hidden part. Both answers are remembered on the view of the
 * list they were asked about, one entry each, and found again by comparing argument pointers.
 * Changed contents must therefore arrive in a new object, or the old answer is returned.
 */
#include "library/category_views.h"

#include "catalogue/stored_catalogue_lists.h"
#include "library/category_order.h"

namespace telvora {

namespace {

// Attached to a list's view.
struct OrderedCategoriesMemo {
    // Null is a legal value for both keys, so a fresh memo would match a call with two nulls and
    // return a null result without this flag.
    bool valid = false;
    // Holding the arguments keeps them alive, so a later object cannot reuse their address and
    // match by accident.
    KeyListPtr pinned;
    UsageMapPtr usage;
    KeyListPtr result;
};

template <typename T>
struct PartitionMemo {
    ControlledSetPtr controlled;
    // A split that hides something holds only new lists and is kept; one that hides nothing
    // holds the list itself, which owns this memo, so it is kept only while someone holds it.
    ParentalPartitionPtr<T> kept;
    std::weak_ptr<const ParentalPartition<T>> shared;
};

// One shared object, because the memo compares pointers: a new empty list at each call would never
// match.
const KeyListPtr &noPinned()
{
    static const KeyListPtr empty = std::make_shared<const QStringList>();
    return empty;
}

template <typename T>
const std::optional<QString> &categoryOfRow(const T &row)
{
    return row.category();
}

QStringList distinctMerged(const std::optional<QStringList> &first, const QStringList &second)
{
    OrderedTextSet merged = OrderedTextSet::fromList(first.value_or(QStringList()) + second);
    return merged.toList();
}

template <typename T>
ParentalPartition<T> splitDatabaseList(const DbList<T> &list, const CatalogueListPtr<T> &self,
                                       const QStringList &names, const OrderedTextSet &controlled)
{
    OrderedTextSet adult;
    OrderedTextSet hidden = hiddenCategoriesOf(names, controlled, &adult);
    // Returns the list itself, which spares opening two filtered lists and lets parentalPartition
    // see that nothing was split.
    if (hidden.isEmpty())
        return unsplitPartition(self);
    const CatalogueFilter &own = list.filter();
    // The visible part keeps the list's own filters and also excludes the hidden names; the held
    // part includes the hidden names alone. The names are copied into both filters before hidden
    // is moved into the result.
    CatalogueFilter shown{own.playlist, own.gen, own.includeCategories,
                          distinctMerged(own.excludeCategories, hidden.toList())};
    CatalogueFilter held{own.playlist, own.gen, hidden.toList(), std::nullopt};
    return ParentalPartition<T>{openDbList(list.spec(), shown), openDbList(list.spec(), held), std::move(hidden),
                                std::move(adult)};
}

template <typename T>
ParentalPartition<T> computePartition(const CatalogueListPtr<T> &list, const OrderedTextSet &controlled)
{
    CatalogueView<T> &view = list->view();
    // The form tells that the list is a DbList, which the cast relies on; other forms split their
    // rows in memory.
    if (list->form() == CatalogueList<T>::Form::paged)
        return splitDatabaseList(static_cast<const DbList<T> &>(*list), list, view.categories(), controlled);
    return partitionByParental<T>(list, &categoryOfRow<T>, view.categories(), controlled);
}

} // namespace

template <typename T>
KeyListPtr orderedCategories(const CatalogueListPtr<T> &list, const KeyListPtr &pinned, const UsageMapPtr &usage)
{
    OrderedCategoriesMemo &memo = list->view().template attached<OrderedCategoriesMemo>();
    // Compares objects, not contents: an equal list in a new object is ordered again and replaces
    // the entry.
    if (memo.valid && memo.pinned == pinned && memo.usage == usage)
        return memo.result;
    static const UsageMap noUsage;
    memo.result = std::make_shared<const QStringList>(orderCategories(list->view().categories(), usage ? *usage : noUsage,
                                                                      pinned ? *pinned : QStringList(),
                                                                      tableSpecOf<T>().withYear));
    memo.pinned = pinned;
    memo.usage = usage;
    memo.valid = true;
    return memo.result;
}

template <typename T>
ParentalPartitionPtr<T> parentalPartition(const CatalogueListPtr<T> &list, const ControlledSetPtr &controlled)
{
    // Replaced before the comparison, so the null that a new memo starts with is not taken for a
    // match.
    const ControlledSetPtr set = controlled ? controlled : noControlledCategories();
    PartitionMemo<T> &memo = list->view().template attached<PartitionMemo<T>>();
    if (memo.controlled == set) {
        if (memo.kept)
            return memo.kept;
        if (ParentalPartitionPtr<T> held = memo.shared.lock())
            return held;
    }
    auto split = std::make_shared<const ParentalPartition<T>>(computePartition(list, *set));
    memo.controlled = set;
    // If nothing is hidden, keeping the split would close a cycle of list, view, memo, split and
    // list, and none would be freed. Only the weak pointer remains then, and the next call
    // computes again once the last holder lets go.
    memo.kept = split->visible == list ? nullptr : split;
    memo.shared = split;
    return split;
}

template <typename T>
ParentalPartitionPtr<T> CategoryBrowseFields<T>::parentalPartition() const
{
    // The qualified name is needed: the member of the same name hides the free function.
    return telvora::parentalPartition(list, controlled);
}

template <typename T>
bool CategoryBrowseFields<T>::isCategoryHidden(const QString &category) const
{
    // A caller asking about many categories can hold the result of parentalPartition() meanwhile,
    // so that a split hiding nothing is reused between calls.
    return parentalPartition()->hiddenCategories.contains(category);
}

template <typename T>
bool CategoryBrowseFields<T>::isHeldAsAdult(const QString &category) const
{
    return parentalPartition()->adultCategories.contains(category);
}

template <typename T>
qsizetype CategoryBrowseFields<T>::categoryItemCount(const QString &category) const
{
    // Held in a local because part refers into the split.
    const ParentalPartitionPtr<T> split = parentalPartition();
    const CatalogueListPtr<T> &part = split->hiddenCategories.contains(category) ? split->hidden : split->visible;
    return part->view().categoryRowCount(category);
}

template <typename T>
KeyListPtr CategoryBrowseFields<T>::orderedCategories() const
{
    return telvora::orderedCategories(parentalPartition()->visible, categoryOrder, categoryUsage);
}

template <typename T>
KeyListPtr CategoryBrowseFields<T>::orderedHiddenCategories() const
{
    // The hidden part has its own view and so its own memo; when something is hidden, the two
    // orders do not replace each other's entry.
    return telvora::orderedCategories(parentalPartition()->hidden, noPinned(), categoryUsage);
}

bool browseFieldsChanged(const ChannelsBrowseFields &before, const ChannelsBrowseFields &after)
{
    // A field added to ChannelsBrowseFields needs a comparison here, or its change goes unnoticed.
    return before.playlists != after.playlists || before.channels != after.channels ||
           before.controlledCategories != after.controlledCategories || before.favoriteUrls != after.favoriteUrls ||
           before.recentUrls != after.recentUrls || before.categoryOrder != after.categoryOrder ||
           before.categoryUsage != after.categoryUsage || before.itemUsage != after.itemUsage ||
           before.playlistKey != after.playlistKey;
}

#define TELVORA_CATEGORY_VIEWS(T)                                                                                      \
    template KeyListPtr orderedCategories<T>(const CatalogueListPtr<T> &, const KeyListPtr &, const UsageMapPtr &);    \
    template ParentalPartitionPtr<T> parentalPartition<T>(const CatalogueListPtr<T> &, const ControlledSetPtr &);      \
    template struct CategoryBrowseFields<T>;
// The template bodies are in this file, so other units can link only the types instantiated here;
// a new row type needs its own line.
TELVORA_CATEGORY_VIEWS(Channel)
TELVORA_CATEGORY_VIEWS(Film)
TELVORA_CATEGORY_VIEWS(Series)
#undef TELVORA_CATEGORY_VIEWS

} // namespace telvora
