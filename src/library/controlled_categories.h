#pragma once
// Categories under parental control: one text list per kind and playlist key in the preference
// store ("parental_controlled_<kind>_<key>", removed when empty), served from a process-wide
// cache after the first read. Categories whose names mark adult content are held back as well,
// without being chosen. partitionByParental splits a list into what the normal screens show and
// what only the controlled content screen shows. UI thread only.

#include "catalogue/catalogue_list.h"
#include "catalogue/kinds.h"
#include "library/ordered_text_set.h"

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

// A read-only set of category names, in stored order; a change is a new object.
using ControlledSetPtr = std::shared_ptr<const OrderedTextSet>;

inline const QString kControlledPrefix = QStringLiteral("parental_controlled_");

// "parental_controlled_<kind>_<key>".
QString controlledCategoriesKey(CatalogueKind kind, const QString &playlistKey);

// The set of a kind under a playlist key: read on first use, then served from the cache.
ControlledSetPtr controlledCategoriesOf(CatalogueKind kind, const QString &playlistKey);
// Live categories; the shared empty set without a key.
ControlledSetPtr controlledChannelCategories(const std::optional<QString> &playlistKey);
// Under the active catalogue key, read at the call; empty without one.
ControlledSetPtr controlledFilmCategories();
ControlledSetPtr controlledSeriesCategories();
// The shared empty set.
const ControlledSetPtr &noControlledCategories();

// Replaces the cached set, then removes the preference when the set is empty or stores the
// names in set order. Returns whether the change reached storage.
bool saveControlledCategories(CatalogueKind kind, const QString &playlistKey, const OrderedTextSet &categories);

// Empties the whole cache; the next reads take the stored lists again.
void clearControlledCategoryCache();
// Removes the stored set and its memory copy, of every kind, under a removed playlist's id.
void forgetPlaylistControlledCategories(const QString &playlistId);
// Every stored set of every kind and key: the cache emptied and each preference removed.
// Returns whether every removal reached storage.
bool removeAllControlledCategories();

// Whether a category name marks adult content; memoised per name.
bool isAdultCategory(const QString &name);

// The split of a list by the parental rules.
template <typename T>
struct ParentalPartition {
    // The list itself when nothing is hidden.
    CatalogueListPtr<T> visible;
    CatalogueListPtr<T> hidden;
    // The controlled names present in the list (controlled order), then the adult ones.
    OrderedTextSet hiddenCategories;
    // The adult names present in the list, in the order of the names given.
    OrderedTextSet adultCategories;
};
template <typename T>
using ParentalPartitionPtr = std::shared_ptr<const ParentalPartition<T>>;

// The split of a list that hides nothing: the list itself and an empty hidden part.
template <typename T>
ParentalPartition<T> unsplitPartition(const CatalogueListPtr<T> &rows)
{
    return ParentalPartition<T>{rows, emptyCatalogueList<T>(), {}, {}};
}

// Hidden names of a list: the controlled ones among `names` (in controlled order), then the
// adult ones (in the order of `names`); `adult` receives the adult ones.
OrderedTextSet hiddenCategoriesOf(const QStringList &names, const OrderedTextSet &controlled, OrderedTextSet *adult);

// Splits rows by category: rows of a hidden category go to the hidden part, every other row
// (also those without a category) to the visible part, in order. `names` are the distinct
// categories of the rows. With nothing hidden the visible part is `rows` itself.
template <typename T>
ParentalPartition<T> partitionByParental(const CatalogueListPtr<T> &rows,
                                         const std::function<const std::optional<QString> &(const T &)> &categoryOf,
                                         const QStringList &names, const OrderedTextSet &controlled)
{
    OrderedTextSet adult;
    OrderedTextSet hidden = hiddenCategoriesOf(names, controlled, &adult);
    if (hidden.isEmpty())
        return unsplitPartition(rows);
    std::vector<RecordPtr<T>> shown;
    std::vector<RecordPtr<T>> held;
    for (const RecordPtr<T> &row : allRowsOf(*rows)) {
        const std::optional<QString> &category = categoryOf(*row);
        (category && hidden.contains(*category) ? held : shown).push_back(row);
    }
    return ParentalPartition<T>{MemoryList<T>::create(std::move(shown)), MemoryList<T>::create(std::move(held)),
                                std::move(hidden), std::move(adult)};
}

} // namespace telvora
