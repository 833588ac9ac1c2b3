// The questions the live screens ask of the channels state.

#include "library/channels_state.h"

namespace telvora {

namespace {

// The favourite URLs as the key list the visible view looks up, one list per favourites
// object, so the view's memo of that list stays valid between rebuilds.
struct FavoriteUrlsMemo {
    FavoriteSetPtr source;
    KeyListPtr keys;
};

} // namespace

CategoryBrowseFields<Channel> ChannelsState::categoryFields() const
{
    return {channels, controlledCategories, categoryOrder, categoryUsage};
}

ParentalPartitionPtr<Channel> ChannelsState::parentalPartition() const
{
    return categoryFields().parentalPartition();
}

bool ChannelsState::isCategoryHidden(const QString &category) const
{
    return categoryFields().isCategoryHidden(category);
}

qsizetype ChannelsState::categoryItemCount(const QString &category) const
{
    return categoryFields().categoryItemCount(category);
}

CatalogueListPtr<Channel> ChannelsState::visibleChannels() const
{
    return parentalPartition()->visible;
}

qsizetype ChannelsState::visibleChannelCount() const
{
    return visibleChannels()->length();
}

CatalogueListPtr<Channel> ChannelsState::favoriteChannels() const
{
    const CatalogueViewPtr<Channel> view = channelViewOf(visibleChannels());
    FavoriteUrlsMemo &memo = view->attached<FavoriteUrlsMemo>();
    if (!memo.keys || memo.source != favouriteUrls) {
        memo.keys = std::make_shared<const QStringList>(favouriteUrls ? favouriteUrls->toList() : QStringList());
        memo.source = favouriteUrls;
    }
    return view->rowsByKeys(memo.keys);
}

CatalogueListPtr<Channel> ChannelsState::recentChannels() const
{
    static const KeyListPtr none = std::make_shared<const QStringList>();
    return channelViewOf(visibleChannels())->rowsByKeys(recentUrls ? recentUrls : none);
}

CatalogueListPtr<Channel> ChannelsState::allChannelsRanked() const
{
    return channelViewOf(visibleChannels())->rankedCategory(std::nullopt, itemUsage);
}

CatalogueListPtr<Channel> ChannelsState::channelsOfCategory(const QString &category) const
{
    const ParentalPartitionPtr<Channel> split = parentalPartition();
    const CatalogueListPtr<Channel> &part = split->hiddenCategories.contains(category) ? split->hidden : split->visible;
    return channelViewOf(part)->rankedCategory(category, itemUsage);
}

KeyListPtr ChannelsState::orderedCategories() const
{
    return categoryFields().orderedCategories();
}

QList<Playlist> ChannelsState::activePlaylists() const
{
    QList<Playlist> active;
    if (!playlists)
        return active;
    for (const Playlist &playlist : *playlists) {
        if (activeIds.contains(playlist.id))
            active.append(playlist);
    }
    return active;
}

QString ChannelsState::playlistsLabel() const
{
    const QList<Playlist> active = activePlaylists();
    // Both texts read the same in French.
    if (active.size() >= 2)
        return QStringLiteral("%1 playlists").arg(active.size());
    if (active.size() == 1)
        return active.first().name;
    return QStringLiteral("Playlist");
}

} // namespace telvora
