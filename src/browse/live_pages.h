#pragma once
// The live pages other screens push: the channel list page of the compact layout. The category
// page's push is in browse_pages.h, the channel pages' in channel_page_states.h.

#include <QString>
#include <QUrl>

#include <optional>

namespace telvora {

class Navigator;
class ChannelsHolder;
class Route;

QUrl channelListPageScreen();

// All channels (no category, no flag), the favourites, the recents, or one category, with a
// page transition on every device. At most one flag; a category only without them.
Route *openChannelListPage(Navigator &navigator, ChannelsHolder &channels, const std::optional<QString> &category,
                           bool favorites, bool recents);

} // namespace telvora
