#pragma once
// The immutable state of the films and the series holders: where the holder stands, the
// catalogue list of the active catalogue key, and the user's data the browsing screens need
// around it. One body for both kinds (FilmsState, SeriesState); a copy never replaces the list,
// only a ready state read from the stores brings a new one.

#include "catalogue/catalogue_view.h"
#include "library/category_views.h"
#include "library/controlled_categories.h"
#include "library/ordered_text_set.h"

#include <QString>

#include <memory>
#include <optional>

namespace telvora {

// idle, loading, ready, failed, unsupported (no active Xtream playlist), in this order.
enum class CatalogueStatus { idle, loading, ready, failed, unsupported };
using MoviesStatus = CatalogueStatus;
using SeriesStatus = CatalogueStatus;

// "idle", "loading", "ready", "failed", "unsupported": the status as the screens read it.
QString catalogueStatusName(CatalogueStatus status);

using IdSetPtr = std::shared_ptr<const OrderedTextSet>;

// The replacements of copyWith; an unset member keeps the field. There is no list here.
struct CatalogueChange {
    std::optional<CatalogueStatus> status = {};
    std::optional<KeyListPtr> categoryOrder = {};
    std::optional<UsageMapPtr> categoryUsage = {};
    std::optional<UsageMapPtr> itemUsage = {};
    std::optional<IdSetPtr> favouriteIds = {};
    std::optional<KeyListPtr> recentIds = {};
    std::optional<ControlledSetPtr> controlledCategories = {};
};

template <typename T>
struct CatalogueState {
    CatalogueStatus status = CatalogueStatus::idle;
    CatalogueListPtr<T> list;
    KeyListPtr categoryOrder;
    UsageMapPtr categoryUsage;
    UsageMapPtr itemUsage;
    IdSetPtr favouriteIds;
    // Newest first.
    KeyListPtr recentIds;
    ControlledSetPtr controlledCategories;

    // Idle, the shared empty list, empty collections; the same object every time.
    static const CatalogueState &initial();
    // The initial state with status unsupported.
    static const CatalogueState &unsupported();

    CatalogueState copyWith(const CatalogueChange &change = {}) const;

    bool isFavorite(const T &item) const;

    CategoryBrowseFields<T> browseFields() const { return {list, controlledCategories, categoryOrder, categoryUsage}; }
    ParentalPartitionPtr<T> parentalPartition() const { return browseFields().parentalPartition(); }
    bool isCategoryHidden(const QString &category) const { return browseFields().isCategoryHidden(category); }
    qsizetype categoryItemCount(const QString &category) const { return browseFields().categoryItemCount(category); }
    KeyListPtr orderedCategories() const { return browseFields().orderedCategories(); }

    // The lists of the screens, each memoised by the view of its part of the parental split:
    // the visible items, used ones first by decayed score, then newest first and by name;
    CatalogueListPtr<T> allRanked() const;
    // the same ranking within a category, from the hidden part when the category is hidden;
    CatalogueListPtr<T> ofCategory(const QString &category) const;
    // the visible favourites, in the order of allRanked;
    CatalogueListPtr<T> favorites() const;
    // the visible recent items, newest first; ids without a visible item are skipped.
    CatalogueListPtr<T> recents() const;

    // Collections by their elements (the same object is equal at once), the list by identity.
    bool operator==(const CatalogueState &other) const;
};

using FilmsState = CatalogueState<Film>;
using SeriesState = CatalogueState<Series>;

} // namespace telvora
