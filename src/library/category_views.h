#pragma once
// The category questions the browsing screens ask of a catalogue list at every rebuild, answered
// once per distinct input: the ordered categories and the parental split are remembered on the
// list's own view (so they live exactly as long as the list) and reused while the same argument
// objects are passed. UI thread only.

#include "catalogue/catalogue_view.h"
#include "library/controlled_categories.h"

#include <optional>

namespace telvora {

struct Playlist;

// orderCategories of the list's categories with the pinned order and the usage, with years for
// films and series (the table description's flag); the same object for the same pinned list and
// usage map objects. Null arguments count as empty.
template <typename T>
KeyListPtr orderedCategories(const CatalogueListPtr<T> &list, const KeyListPtr &pinned, const UsageMapPtr &usage);

// The split of the list by the controlled set; the same object for the same set object while the
// caller holds it. In memory the rows are split; over the database two filtered lists are opened
// (the visible one keeps the list's own category filters). With nothing hidden the visible part
// is the list itself and the hidden part is empty.
template <typename T>
ParentalPartitionPtr<T> parentalPartition(const CatalogueListPtr<T> &list, const ControlledSetPtr &controlled);

// The accessors of a holder state over its list, its controlled set, its stored category order
// and its category usage. The films, series and channels states build one from their fields.
template <typename T>
struct CategoryBrowseFields {
    CatalogueListPtr<T> list;
    ControlledSetPtr controlled;
    KeyListPtr categoryOrder;
    UsageMapPtr categoryUsage;

    ParentalPartitionPtr<T> parentalPartition() const;
    bool isCategoryHidden(const QString &category) const;
    bool isHeldAsAdult(const QString &category) const;
    // Counted in the hidden part for a hidden category, else in the visible part.
    qsizetype categoryItemCount(const QString &category) const;
    // The visible part's categories with the stored order and the usage.
    KeyListPtr orderedCategories() const;
    // The hidden part's categories in automatic order (no pinned names).
    KeyListPtr orderedHiddenCategories() const;
};

// The fields of the channels state that the live screens build from.
struct ChannelsBrowseFields {
    std::shared_ptr<const QList<Playlist>> playlists;
    CatalogueListPtr<Channel> channels;
    ControlledSetPtr controlledCategories;
    std::shared_ptr<const OrderedTextSet> favoriteUrls;
    KeyListPtr recentUrls;
    KeyListPtr categoryOrder;
    UsageMapPtr categoryUsage;
    UsageMapPtr itemUsage;
    std::optional<QString> playlistKey;
};

// True when any of the shared fields is a different object, or the keys differ as texts.
bool browseFieldsChanged(const ChannelsBrowseFields &before, const ChannelsBrowseFields &after);

} // namespace telvora
