/*
 * Holds the decisions the live screens share: which channels a selection stands for, how wide the
 * panes are and how a channel page opens. Nearly all of it works on the values passed in, so a
 * screen calls it again when its inputs change. The openedByTouch() without arguments fetches its
 * values from the tap tracker and the clock, and followChannelsHolder() alters its caller's
 * pointer and connections.
 */
#include "browse/live_browse.h"

#include "base/clock.h"
#include "shell/ui/tap_tracker.h"

#include <algorithm>

namespace telvora {

const LiveBrowseSelection &LiveBrowseSelection::all()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const LiveBrowseSelection selection{BrowseKind::all, std::nullopt};
    return selection;
}

QString browseKindName(BrowseKind kind)
{
    switch (kind) {
    case BrowseKind::all: return QStringLiteral("all");
    case BrowseKind::favorites: return QStringLiteral("favorites");
    case BrowseKind::recent: return QStringLiteral("recent");
    case BrowseKind::category: return QStringLiteral("category");
    }
    return QString();
}

std::optional<BrowseKind> browseKindNamed(const QString &name)
{
    // Searching through browseKindName() keeps both directions in step. A new kind must be added
    // to this list too, or its name is not found; the match is case-sensitive.
    for (BrowseKind kind : {BrowseKind::all, BrowseKind::favorites, BrowseKind::recent, BrowseKind::category}) {
        if (browseKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

CatalogueListPtr<Channel> channelsOfSelection(const ChannelsState &state, const LiveBrowseSelection &selection)
{
    switch (selection.kind) {
    case BrowseKind::all: return state.allChannelsRanked();
    case BrowseKind::favorites: return state.favoriteChannels();
    case BrowseKind::recent: return state.recentChannels();
    case BrowseKind::category: return state.channelsOfCategory(selection.category.value_or(QString()));
    }
    return emptyCatalogueList<Channel>();
}

LiveBrowseSelection selectionOfChannel(const Channel &channel)
{
    const std::optional<QString> &category = channel.category();
    if (category && !category->isEmpty())
        return LiveBrowseSelection::ofCategory(*category);
    return LiveBrowseSelection::all();
}

CatalogueListPtr<Channel> channelPanelRows(const ChannelsState &state, const Channel &playing,
                                           const CatalogueListPtr<Channel> &fallback)
{
    const std::optional<QString> &category = playing.category();
    if (category && !category->isEmpty())
        return state.channelsOfCategory(*category);
    // A null fallback becomes an empty list, so callers need not handle a missing one.
    return fallback ? fallback : emptyCatalogueList<Channel>();
}

int channelRowIn(const CatalogueListPtr<Channel> &list, const ChannelPtr &channel)
{
    if (!list || !channel)
        return -1;
    // A list that cannot be read throws. Returning -1 makes that look like an absent channel, for
    // which channelListInitialOffset() starts at the top.
    try {
        return int(catalogueIndexOf(*list, channel->url()));
    } catch (...) {
        return -1;
    }
}

bool liveSelectionDroppedBy(const ChannelsState &before, const ChannelsState &after)
{
    // Changes outside these three, such as a new favourite, leave the selection in place.
    return before.activeKey != after.activeKey || before.activeIds != after.activeIds ||
           before.controlledCategories != after.controlledCategories;
}

// The number goes in last, into whichever form was chosen. A plain %1 ignores the locale, which
// keeps the digits ungrouped.
QString channelCountText(const AppLocalizations &l10n, qint64 count)
{
    // French puts 0 in the "one" form by itself.
    return l10n
        .plural(count, l10n.tx(QStringLiteral("%1 channels"), QStringLiteral("%1 chaînes")),
                l10n.tx(QStringLiteral("%1 channel"), QStringLiteral("%1 chaîne")),
                l10n.tx(QStringLiteral("%1 channels"), QStringLiteral("%1 chaîne")))
        .arg(count);
}

LiveBrowserWidths liveBrowserWidths(double availableWidth, bool hasSelection, bool hasChannel)
{
    LiveBrowserWidths widths;
    // With 700 available and both a selection and a channel, the panes want 154 and 189 but get
    // their minimums of 200 and 240. With the 360 for the preview that makes a content width of
    // 800, so the browser scrolls by 100.
    widths.categoryPane = std::clamp(0.22 * availableWidth, 200.0, 300.0);
    widths.channelPane = hasSelection ? std::clamp(0.27 * availableWidth, 240.0, 360.0) : 0.0;
    widths.content = std::max(availableWidth,
                              widths.categoryPane + widths.channelPane + (hasChannel ? kPreviewMinWidth : 0.0));
    return widths;
}

double sidePanelWidth(double availableWidth, double factor, double maximum, double minimum)
{
    // The maximum is applied last and wins if the bounds ever cross, a case std::clamp does not
    // allow. With factor 0.28 and the default bounds, 600 gives 168, raised to 220, and 1400 gives
    // 392, cut to 340.
    return std::min(std::max(availableWidth * factor, minimum), maximum);
}

// Both times must come from the same clock, or their difference means nothing. The limit is
// strict: a press exactly that old no longer counts.
bool openedByTouch(bool hasPointerDown, QInputDevice::DeviceType kind, qint64 downMicros, qint64 nowMicros)
{
    return hasPointerDown && kind == QInputDevice::DeviceType::TouchScreen &&
           nowMicros - downMicros < kRecentPointerDownMicros;
}

bool openedByTouch()
{
    const TapTracker &tracker = TapTracker::instance();
    return openedByTouch(tracker.hasPointerDown(), tracker.lastPointerKind(), tracker.lastPointerDownTime(),
                         appClock().nowMicros());
}

double channelListInitialOffset(qsizetype index)
{
    // Scrolling to the row before puts the current one second: index 5 gives 4 × 64 = 256, while
    // its own top is at 320.
    return index <= 1 ? 0.0 : double(index - 1) * kChannelRowHeight;
}

ChannelPageOpening channelPageOpening(ChannelPageOrigin origin, bool isTvDevice)
{
    // The braces fill ChannelPageOpening by position: compactPage, routeKind, dropTextFocus.
    // Reordering its fields would silently swap the two flags.
    if (origin == ChannelPageOrigin::channelCategory)
        return {false, RouteKind::plain, false};
    return {true, isTvDevice ? RouteKind::plain : RouteKind::standard, true};
}

bool followChannelsHolder(QObject *owner, QPointer<ChannelsHolder> &held, ChannelsHolder *holder,
                          const std::function<void()> &onChange)
{
    // Also true when both are null, as after the held holder was destroyed and QPointer cleared
    // itself.
    if (holder == held)
        return false;
    // Removes every connection from the old holder to the owner, including those made outside this
    // function.
    if (held)
        QObject::disconnect(held, nullptr, owner, nullptr);
    held = holder;
    // With the owner as context, the connection ends when the owner is destroyed. onChange does
    // not run for the state the holder already has, so a caller that gets true must refresh
    // itself.
    if (holder)
        QObject::connect(holder, &HolderBase::changed, owner, onChange);
    return true;
}

} // namespace telvora
