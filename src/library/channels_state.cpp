#include "library/channels_state.h"

namespace telvora {

namespace {

template <typename T>
bool sameContents(const std::shared_ptr<const T> &a, const std::shared_ptr<const T> &b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

bool sameChannels(const CatalogueListPtr<Channel> &a, const CatalogueListPtr<Channel> &b)
{
    if (a == b)
        return true;
    const bool aEmpty = !a || a->isEmpty();
    const bool bEmpty = !b || b->isEmpty();
    return aEmpty && bEmpty;
}

template <typename T>
void replace(T &field, const std::optional<T> &replacement)
{
    if (replacement)
        field = *replacement;
}

} // namespace

ChannelsState ChannelsState::initial()
{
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
    replace(next.playlists, change.playlists);
    replace(next.activeKey, change.activeKey);
    replace(next.activeIds, change.activeIds);
    replace(next.loading, change.loading);
    replace(next.categoryOrder, change.categoryOrder);
    replace(next.categoryUsage, change.categoryUsage);
    replace(next.itemUsage, change.itemUsage);
    replace(next.channels, change.channels);
    replace(next.controlledCategories, change.controlledCategories);
    replace(next.selectedCategory, change.selectedCategory);
    replace(next.favouriteUrls, change.favouriteUrls);
    replace(next.recentUrls, change.recentUrls);
    replace(next.gridView, change.gridView);
    replace(next.busy, change.busy);
    next.formError = change.formError.value_or(std::nullopt);
    replace(next.testedCount, change.testedCount);
    replace(next.testError, change.testError);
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
    return ChannelsBrowseFields{playlists,     channels,      controlledCategories, favouriteUrls, recentUrls,
                                categoryOrder, categoryUsage, itemUsage,            activeKey};
}

bool ChannelsState::operator==(const ChannelsState &other) const
{
    return sameContents(playlists, other.playlists) && activeKey == other.activeKey && activeIds == other.activeIds &&
           loading == other.loading && sameContents(categoryOrder, other.categoryOrder) &&
           sameContents(categoryUsage, other.categoryUsage) && sameContents(itemUsage, other.itemUsage) &&
           sameChannels(channels, other.channels) && sameContents(controlledCategories, other.controlledCategories) &&
           selectedCategory == other.selectedCategory && sameContents(favouriteUrls, other.favouriteUrls) &&
           sameContents(recentUrls, other.recentUrls) && gridView == other.gridView && busy == other.busy &&
           formError == other.formError && testedCount == other.testedCount && testError == other.testError;
}

} // namespace telvora
