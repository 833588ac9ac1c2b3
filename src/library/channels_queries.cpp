// The questions the live screens ask of the channels state.

#include "library/channels_state.h"

namespace telvora {

namespace {

// The visible favourites of one favourites object. The view remembers one key list only, and
// the recents ask it too.
struct FavoriteChannelsMemo {
    // Compared by address, not by content: another favourites object means the rows are looked up
    // again.
    FavoriteSetPtr source;
    CatalogueListPtr<Channel> rows;
};

} // namespace

CategoryBrowseFields<Channel> ChannelsState::categoryFields() const
{
    // Copies shared pointers, not lists, so building this for each question is cheap. The parental
    // split and the category order are worked out behind it.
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
    const CatalogueListPtr<Channel> visible = visibleChannels();
    const CatalogueViewPtr<Channel> view = channelViewOf(visible);
    FavoriteChannelsMemo &memo = view->attached<FavoriteChannelsMemo>();
    // Null rows mean that this view has not been asked yet. The memo hangs on the view of the
    // visible list, so another visible list starts with an empty one.
    if (memo.rows && memo.source == favouriteUrls)
        return memo.rows;
    // This makes a new key list object at each call, which the view could not recognise from the
    // last time; the memo above is what keeps the answer the same object.
    const auto keys = std::make_shared<const QStringList>(favouriteUrls ? favouriteUrls->toList() : QStringList());
    CatalogueListPtr<Channel> rows = view->rowsByKeys(keys);
    // The view must never hold its own list.
    if (rows != visible) {
        // A view that kept its own list would close a circle of shared pointers and neither would
        // be freed. In that case the rows are returned without being remembered.
        memo.source = favouriteUrls;
        memo.rows = rows;
    }
    return rows;
}

CatalogueListPtr<Channel> ChannelsState::recentChannels() const
{
    // One shared empty list, so that absent recents are the same argument object at each call and
    // the view can recognise it.
    static const KeyListPtr none = std::make_shared<const QStringList>();
    return channelViewOf(visibleChannels())->rowsByKeys(recentUrls ? recentUrls : none);
}

CatalogueListPtr<Channel> ChannelsState::allChannelsRanked() const
{
    // No category means no filter: all visible channels are ranked together.
    return channelViewOf(visibleChannels())->rankedCategory(std::nullopt, itemUsage);
}

CatalogueListPtr<Channel> ChannelsState::channelsOfCategory(const QString &category) const
{
    const ParentalPartitionPtr<Channel> split = parentalPartition();
    // `part` refers into the split, so the local pointer to the split must live until the end of
    // the call. A hidden category is looked up in the hidden part, since the visible one holds
    // none of its channels.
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
    // Walking the stored playlists gives stored order and drops ids without a playlist: with A, B,
    // C stored and C, A, X active, the result is A, C.
    for (const Playlist &playlist : *playlists) {
        if (activeIds.contains(playlist.id))
            active.append(playlist);
    }
    return active;
}

bool ChannelsState::activeDownloading() const
{
    for (const QString &id : downloadingIds) {
        if (activeIds.contains(id))
            return true;
    }
    return false;
}

QString ChannelsState::playlistsLabel() const
{
    // Counts the playlists found, not the ids: two active ids of which one is no longer stored
    // give the name of the other, not "2 playlists".
    const QList<Playlist> active = activePlaylists();
    // Both texts read the same in French.
    if (active.size() >= 2)
        return QStringLiteral("%1 playlists").arg(active.size());
    if (active.size() == 1)
        return active.first().name;
    return QStringLiteral("Playlist");
}

} // namespace telvora
