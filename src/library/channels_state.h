#pragma once
// The immutable state of the channels holder: the playlists, the live channels of the active
// catalogue key with what the live screens need around them, and the import form's fields.

#include "catalogue/catalogue_list.h"
#include "catalogue/catalogue_view.h"
#include "catalogue/usage_entry.h"
#include "library/category_views.h"
#include "library/controlled_categories.h"
#include "library/ordered_text_set.h"
#include "sources/playlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace telvora {

using PlaylistListPtr = std::shared_ptr<const QList<Playlist>>;
using FavoriteSetPtr = std::shared_ptr<const OrderedTextSet>;

// The replacements of ChannelsState::copyWith; an unset member keeps the field (formError
// excepted). The flags win over replacements.
struct ChannelsChange {
    std::optional<PlaylistListPtr> playlists = {};
    std::optional<std::optional<QString>> activeKey = {};
    std::optional<QStringList> activeIds = {};
    std::optional<bool> loading = {};
    std::optional<KeyListPtr> categoryOrder = {};
    std::optional<UsageMapPtr> categoryUsage = {};
    std::optional<UsageMapPtr> itemUsage = {};
    std::optional<CatalogueListPtr<Channel>> channels = {};
    std::optional<ControlledSetPtr> controlledCategories = {};
    std::optional<std::optional<QString>> selectedCategory = {};
    std::optional<FavoriteSetPtr> favouriteUrls = {};
    std::optional<KeyListPtr> recentUrls = {};
    std::optional<bool> gridView = {};
    std::optional<bool> busy = {};
    std::optional<std::optional<QString>> formError = {};
    std::optional<std::optional<qint64>> testedCount = {};
    std::optional<std::optional<QString>> testError = {};
    std::optional<QStringList> downloadingIds = {};
    // Drops selectedCategory.
    bool clearSelection = false;
    // Drops testedCount and testError.
    bool clearTest = false;
};

struct ChannelsState {
    PlaylistListPtr playlists;
    std::optional<QString> activeKey;
    QStringList activeIds;
    bool loading = false;
    KeyListPtr categoryOrder;
    UsageMapPtr categoryUsage;
    UsageMapPtr itemUsage;
    CatalogueListPtr<Channel> channels;
    ControlledSetPtr controlledCategories;
    std::optional<QString> selectedCategory;
    FavoriteSetPtr favouriteUrls;
    KeyListPtr recentUrls;
    bool gridView = true;
    bool busy = false;
    std::optional<QString> formError;
    std::optional<qint64> testedCount;
    std::optional<QString> testError;
    // Playlists whose channels are being downloaded again because the catalogue file was made
    // again: until they are back, the screens show them as being downloaded.
    QStringList downloadingIds;

    // Empty lists, maps and sets (shared empty objects), no key, grid view on.
    static ChannelsState initial();

    // formError is never carried over: it is none unless the change sets it.
    ChannelsState copyWith(const ChannelsChange &change = {}) const;

    ChannelsBrowseFields browseFields() const;

    // The live screens' questions. Answers come from the views of the list and of its parental
    // split, so the same argument objects give the same answer objects.
    CategoryBrowseFields<Channel> categoryFields() const;
    ParentalPartitionPtr<Channel> parentalPartition() const;
    bool isCategoryHidden(const QString &category) const;
    qsizetype categoryItemCount(const QString &category) const;
    // Every channel whose category is not hidden.
    CatalogueListPtr<Channel> visibleChannels() const;
    qsizetype visibleChannelCount() const;
    // The visible favourites in the favourites' order, the visible recents newest first.
    CatalogueListPtr<Channel> favoriteChannels() const;
    CatalogueListPtr<Channel> recentChannels() const;
    // The visible channels, most used first.
    CatalogueListPtr<Channel> allChannelsRanked() const;
    // Ranked within the category, from the hidden part when the category is hidden.
    CatalogueListPtr<Channel> channelsOfCategory(const QString &category) const;
    // The visible categories: pinned first, then the automatic order with the category usage.
    KeyListPtr orderedCategories() const;
    // The stored playlists that are active, in stored order.
    QList<Playlist> activePlaylists() const;
    // An active playlist's channels are being downloaded again.
    bool activeDownloading() const;
    // "N playlists" for two or more active ones, the name of a single one, else "Playlist".
    QString playlistsLabel() const;

    // Collections by their elements (the same object is equal at once), the channel list by
    // identity, or both empty.
    bool operator==(const ChannelsState &other) const;
};

} // namespace telvora
