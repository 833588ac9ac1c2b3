/*
 * Makes, changes and compares the values that the channels holder publishes. A state is never
 * edited in place: the first one comes from shared empty objects, and each later one is a copy
 * with some fields replaced. Large collections sit behind shared pointers to const, so a copy
 * shares them with the state it came from. A field added to the state needs its place in the
 * copying and in the comparison as well.
 */
#include "library/channels_state.h"

#include "base/state_holder.h"

namespace telvora {

ChannelsState ChannelsState::initial()
{
    // The collections are never null from the start, because readers such as categoryOrderForQml
    // dereference them without a test. The statics make every first state point to the same
    // objects.
    static const PlaylistListPtr noPlaylists = std::make_shared<const QList<Playlist>>();
    static const KeyListPtr noKeys = std::make_shared<const QStringList>();
    static const UsageMapPtr noUsage = std::make_shared<const UsageMap>();
    static const FavoriteSetPtr noFavorites = std::make_shared<const OrderedTextSet>();
    ChannelsState state;
    state.playlists = noPlaylists;
    state.categoryOrder = noKeys;
    state.categoryUsage = noUsage;
    state.itemUsage = noUsage;
    state.channels = emptyCatalogueList<Channel>();
    state.controlledCategories = noControlledCategories();
    state.favouriteUrls = noFavorites;
    state.recentUrls = noKeys;
    return state;
}

ChannelsState ChannelsState::copyWith(const ChannelsChange &change) const
{
    ChannelsState next = *this;
    replaceIfSet(next.playlists, change.playlists);
    // Fields that can be absent are doubly optional: an unset outer value keeps the key, while a
    // set outer value holding nothing removes it. The same goes for selectedCategory, testedCount
    // and testError.
    replaceIfSet(next.activeKey, change.activeKey);
    replaceIfSet(next.activeIds, change.activeIds);
    replaceIfSet(next.loading, change.loading);
    replaceIfSet(next.categoryOrder, change.categoryOrder);
    replaceIfSet(next.categoryUsage, change.categoryUsage);
    replaceIfSet(next.itemUsage, change.itemUsage);
    replaceIfSet(next.channels, change.channels);
    replaceIfSet(next.controlledCategories, change.controlledCategories);
    replaceIfSet(next.selectedCategory, change.selectedCategory);
    replaceIfSet(next.favouriteUrls, change.favouriteUrls);
    replaceIfSet(next.recentUrls, change.recentUrls);
    replaceIfSet(next.gridView, change.gridView);
    replaceIfSet(next.busy, change.busy);
    // Unlike the lines around it, this one does not keep the old value: a change that only sets
    // gridView also ends a shown form error. To keep the error, the change must carry it.
    next.formError = change.formError.value_or(std::nullopt);
    replaceIfSet(next.testedCount, change.testedCount);
    replaceIfSet(next.testError, change.testError);
    replaceIfSet(next.downloadingIds, change.downloadingIds);
    // The flags run after the replacements, so a change with both selectedCategory "Sport" and
    // clearSelection ends without a selection.
    if (change.clearSelection)
        next.selectedCategory.reset();
    if (change.clearTest) {
        next.testedCount.reset();
        next.testError.reset();
    }
    return next;
}

ChannelsBrowseFields ChannelsState::browseFields() const
{
    // Filled by position, so the order here must match the declaration of ChannelsBrowseFields.
    return ChannelsBrowseFields{playlists,     channels,      controlledCategories, favouriteUrls, recentUrls,
                                categoryOrder, categoryUsage, itemUsage,            activeKey};
}

bool ChannelsState::operator==(const ChannelsState &other) const
{
    // Each field must appear here; two states that differ only in a forgotten one would count as
    // equal.
    return sameContents(playlists, other.playlists) && activeKey == other.activeKey && activeIds == other.activeIds &&
           loading == other.loading && sameContents(categoryOrder, other.categoryOrder) &&
           sameContents(categoryUsage, other.categoryUsage) && sameContents(itemUsage, other.itemUsage) &&
           sameListOrBothEmpty(channels, other.channels) && sameContents(controlledCategories, other.controlledCategories) &&
           selectedCategory == other.selectedCategory && sameContents(favouriteUrls, other.favouriteUrls) &&
           sameContents(recentUrls, other.recentUrls) && gridView == other.gridView && busy == other.busy &&
           formError == other.formError && testedCount == other.testedCount && testError == other.testError &&
           downloadingIds == other.downloadingIds;
}

} // namespace telvora
