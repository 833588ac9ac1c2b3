#pragma once
// The rules of the live screens that need no screen: what the category pane has chosen and the
// channels it stands for, the count words, the widths of the panes, whether a channel was
// opened by a touch, where a channel page's list starts, and how a channel page is opened.

#include "library/channels_holder.h"
#include "library/channels_state.h"
#include "shell/localization.h"
#include "shell/navigation/navigator.h"

#include <QInputDevice>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace telvora {

enum class BrowseKind { all, favorites, recent, category };

// What the category pane has chosen; the category is given only with kind category.
struct LiveBrowseSelection {
    BrowseKind kind = BrowseKind::all;
    std::optional<QString> category;

    static const LiveBrowseSelection &all();
    static LiveBrowseSelection ofCategory(const QString &category) { return {BrowseKind::category, category}; }
    bool operator==(const LiveBrowseSelection &) const = default;
};

// "all", "favorites", "recent", "category": the kind as the screens read it.
QString browseKindName(BrowseKind kind);
std::optional<BrowseKind> browseKindNamed(const QString &name);

// all: every visible channel ranked; favorites and recent: their visible channels; category:
// the ranked channels of its category (the empty name without one).
CatalogueListPtr<Channel> channelsOfSelection(const ChannelsState &state, const LiveBrowseSelection &selection);

// Where a channel switched inside the player takes the category pane: its category when it has
// a non-empty one, else "all".
LiveBrowseSelection selectionOfChannel(const Channel &channel);

// The rows of the player's channel panel: the channels of the playing channel's category
// (a non-empty one), as the lists rank them; else `fallback`, the list the player zaps through.
CatalogueListPtr<Channel> channelPanelRows(const ChannelsState &state, const Channel &playing,
                                           const CatalogueListPtr<Channel> &fallback);

// The row of `channel` in `list` by its stream URL; -1 when absent, for no channel or list, and
// for a list the database cannot read.
int channelRowIn(const CatalogueListPtr<Channel> &list, const ChannelPtr &channel);

// Whether a new channels state drops the wide layout's selection and channel: another playlist
// key, other active ids (element by element), or another controlled set object.
bool liveSelectionDroppedBy(const ChannelsState &before, const ChannelsState &after);

// "0 channels", "1 channel", "N channels"; "0 chaîne", "1 chaîne", "N chaînes". No digit grouping.
QString channelCountText(const AppLocalizations &l10n, qint64 count);

// The wide browser's areas side by side; the content scrolls sideways when wider than the window.
inline constexpr double kPreviewMinWidth = 360;
struct LiveBrowserWidths {
    double categoryPane = 0;
    // 0 without a selection.
    double channelPane = 0;
    double content = 0;
};
LiveBrowserWidths liveBrowserWidths(double availableWidth, bool hasSelection, bool hasChannel);

// A side panel's width: the available width times the factor, kept between the bounds.
double sidePanelWidth(double availableWidth, double factor, double maximum = 340, double minimum = 220);
inline constexpr double kLiveChannelPanelFactor = 0.28;
// The live channel page's player column is never wider.
inline constexpr double kLivePlayerColumnMaxWidth = 1000;

// The last pointer-down was a touch less than 800 ms before `nowMicros`.
bool openedByTouch(bool hasPointerDown, QInputDevice::DeviceType kind, qint64 downMicros, qint64 nowMicros);
// The same for the application's tap tracker and clock.
bool openedByTouch();

// Channel rows have one fixed height, so long lists are never measured.
inline constexpr double kChannelRowHeight = 64;
// A channel page's list opens with the current channel as its second visible row: 0 for the
// first two rows or a channel not in the list (-1).
double channelListInitialOffset(qsizetype index);

// How a channel tapped on a list page is opened.
enum class ChannelPageOrigin { channelList, channelCategory };
struct ChannelPageOpening {
    // The compact channel page from a channel list page, else the live channel page.
    bool compactPage = true;
    RouteKind routeKind = RouteKind::standard;
    // The focus leaves any text field first.
    bool dropTextFocus = true;
};
// From a channel list page: without transition on a television, else the standard one; from a
// category page: never a transition, and the text focus stays.
ChannelPageOpening channelPageOpening(ChannelPageOrigin origin, bool isTvDevice);

// A screen state takes another channels holder: `onChange` runs at each of its new states.
// False (nothing done) when it is the holder already held.
bool followChannelsHolder(QObject *owner, QPointer<ChannelsHolder> &held, ChannelsHolder *holder,
                          const std::function<void()> &onChange);

} // namespace telvora
