/*
 * Drives the live home screen: a selection fills the channel pane, a channel plays in the preview,
 * and the holder's state feeds both. User actions go through setSelection and setChannel, which
 * rebuild the dependent lists and send the signals. Holder changes arrive in onHolderChanged,
 * which compares them with the last state seen and either clears the choices or refreshes the
 * lists. Lists are ranked by the usage held in m_rankUsage, not the live one, so rows stay put
 * until that is replaced.
 */
#include "browse/live_home_screen_state.h"
#include "browse/live_category_list_model.h"

#include "browse/live_pages.h"
#include "library/usage_store.h"
#include "shell/navigation/quit_guard.h"
#include "shell/ui/grid_layouts.h"

namespace telvora {

LiveHomeScreenState::LiveHomeScreenState(QObject *parent)
    : QObject(parent), m_fullscreenRequest(new FullscreenRequest(this)), m_categories(new LiveCategoryListModel(this))
{
}

LiveHomeScreenState::~LiveHomeScreenState()
{
    if (m_route)
        m_route->clearPopGuard();
}

void LiveHomeScreenState::setRoute(Route *route)
{
    if (route == m_route)
        return;
    // The guard belongs to the route, so the old one must lose it before the new one gets its own.
    if (m_route)
        m_route->clearPopGuard();
    m_route = route;
    installBackGuard();
    emit inputsChanged();
}

void LiveHomeScreenState::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    installBackGuard();
    emit inputsChanged();
}

void LiveHomeScreenState::installBackGuard()
{
    // Route and navigator are set separately and in either order; whichever comes second installs
    // the guard.
    if (!m_route || !m_navigator)
        return;
    // The guard may be called after this object is gone, so it holds a weak pointer and checks it.
    QPointer<LiveHomeScreenState> self(this);
    installQuitGuard(*m_navigator, *m_route, [self] {
        if (!self || self->compact())
            return false;
        // A full-screen preview may keep the request (its panel closes or its controls hide).
        if (self->m_previewControls && !self->m_previewControls->backAllowed())
            return true;
        return self->handleBack();
    });
}

void LiveHomeScreenState::setPreviewControls(PlayerControls *controls)
{
    if (controls == m_previewControls)
        return;
    m_previewControls = controls;
    emit inputsChanged();
}

void LiveHomeScreenState::setChannels(ChannelsHolder *holder)
{
    // The face is derived, not stored: it must be read before its inputs change for updateFace to
    // see a difference.
    const QString faceBefore = face();
    if (!followChannelsHolder(this, m_holder, holder, [this] { onHolderChanged(); }))
        return;
    m_seen.reset();
    m_downloading = false;
    if (holder) {
        m_seen = holder->state();
        m_downloading = m_seen->activeDownloading();
        rebuildBrowse(*m_seen);
    }
    refreshSelectionChannels();
    emit inputsChanged();
    updateFace(faceBefore);
}

void LiveHomeScreenState::setAvailableWidth(double width)
{
    if (width == m_width)
        return;
    const QString faceBefore = face();
    m_width = width;
    emit layoutChanged();
    updateFace(faceBefore);
}

QString LiveHomeScreenState::face() const
{
    // Having no channels outranks the width, so a narrow empty screen is "empty" and not
    // "compact".
    if (m_empty)
        return m_downloading ? QStringLiteral("downloading") : QStringLiteral("empty");
    return compact() ? QStringLiteral("compact") : QStringLiteral("browser");
}

bool LiveHomeScreenState::compact() const
{
    return screenSizeOf(m_width) == ScreenSize::compact;
}

LiveBrowserWidths LiveHomeScreenState::widths() const
{
    return liveBrowserWidths(m_width, hasSelection(), hasChannel());
}

QString LiveHomeScreenState::selectionKind() const
{
    return m_selection ? browseKindName(m_selection->kind) : QString();
}

QString LiveHomeScreenState::selectionCategory() const
{
    return m_selection ? m_selection->category.value_or(QString()) : QString();
}

QString LiveHomeScreenState::selectionKey() const
{
    if (!m_selection)
        return QString();
    // The category News gives "category:News"; kinds without a category end in the colon, as
    // "all:" does.
    return selectionKind() + QLatin1Char(':') + selectionCategory();
}

CatalogueListPtr<Channel> LiveHomeScreenState::selectionList() const
{
    return m_selectionList ? m_selectionList : emptyCatalogueList<Channel>();
}

int LiveHomeScreenState::selectionChannelCount() const
{
    return int(selectionList()->length());
}

int LiveHomeScreenState::currentChannelIndex() const
{
    return channelRowIn(m_selectionList, m_channel);
}

int LiveHomeScreenState::panelCurrentIndex() const
{
    return channelRowIn(m_panelList, m_channel);
}

void LiveHomeScreenState::openListPage(const QString &kind, const QString &category, Navigator *navigator)
{
    const std::optional<BrowseKind> named = browseKindNamed(kind);
    if (!m_holder || !navigator || !named)
        return;
    // The name counts only for the category kind; "all" passes no category and both flags false.
    openChannelListPage(*navigator, *m_holder,
                        *named == BrowseKind::category ? std::optional<QString>(category) : std::nullopt,
                        *named == BrowseKind::favorites, *named == BrowseKind::recent);
}

void LiveHomeScreenState::chooseSelection(const LiveBrowseSelection &selection)
{
    // Only a choice made here counts as a use: zapTo calls setSelection directly, so following a
    // channel into its category adds none.
    if (selection.kind == BrowseKind::category && selection.category && m_holder)
        recordChannelCategoryUse(m_holder->state().activeKey, selection.category, 1.0);
    setSelection(selection);
}

void LiveHomeScreenState::tapChannel(const ChannelPtr &channel)
{
    if (!channel)
        return;
    setChannel(channel);
    recordPlayed(channel);
    if (openedByTouch())
        m_fullscreenRequest->trigger();
}

void LiveHomeScreenState::playerChannelSelected(const ChannelPtr &channel)
{
    if (!channel)
        return;
    setChannel(channel);
    recordPlayed(channel);
}

void LiveHomeScreenState::zapTo(const ChannelPtr &channel)
{
    if (!channel)
        return;
    // The selection goes first, so the panel and index that setChannel announces are worked out
    // against the channel's own list.
    setSelection(selectionOfChannel(*channel));
    setChannel(channel);
    recordPlayed(channel);
}

void LiveHomeScreenState::tapChannelAt(int row)
{
    // An unreadable row comes back as null, which tapChannel ignores.
    tapChannel(selectionRow(row));
}

void LiveHomeScreenState::playerChannelSelectedAt(int row)
{
    playerChannelSelected(selectionRow(row));
}

void LiveHomeScreenState::zapToRow(int row)
{
    zapTo(selectionRow(row));
}

void LiveHomeScreenState::zapToPanelRow(int row)
{
    if (row >= 0)
        zapTo(panelList()->tryAt(row));
}

bool LiveHomeScreenState::channelIsFavorite() const
{
    return m_channel && m_holder && m_holder->state().favouriteUrls->contains(m_channel->url());
}

void LiveHomeScreenState::toggleChannelFavorite()
{
    if (m_channel && m_holder)
        m_holder->toggleFavoriteChannel(*m_channel);
}

bool LiveHomeScreenState::handleBack()
{
    // One step per call: with a channel and a selection, the first back clears the channel, the
    // second the selection, and the third returns false.
    if (m_channel) {
        setChannel(nullptr);
        return true;
    }
    if (m_selection) {
        setSelection(std::nullopt);
        return true;
    }
    return false;
}

bool LiveHomeScreenState::handleEscape()
{
    return !compact() && handleBack();
}

void LiveHomeScreenState::refreshUsage()
{
    if (!m_holder)
        return;
    m_holder->reloadLiveUsage();
    // Replacing the kept usage is what lets the new ranking through; it must follow the reload and
    // precede the refresh.
    m_rankUsage = m_holder->state().itemUsage;
    refreshSelectionChannels();
}

QString LiveHomeScreenState::channelCountText(int count, const QString &language) const
{
    // Any language but "fr" gets the English text.
    const AppLocalizations &l10n = language == QLatin1String("fr") ? lookupAppLocalizations(QStringLiteral("fr"))
                                                                   : lookupAppLocalizations(QStringLiteral("en"));
    // Qualified, because the member of the same name hides the free function here.
    return telvora::channelCountText(l10n, count);
}

void LiveHomeScreenState::onHolderChanged()
{
    if (!m_holder)
        return;
    const ChannelsState &next = m_holder->state();
    // Both comparisons need the previous state, so they come before m_seen is overwritten.
    const bool dropped = m_seen && liveSelectionDroppedBy(*m_seen, next);
    const bool rebuild = !m_seen || browseFieldsChanged(m_seen->browseFields(), next.browseFields());
    m_seen = next;
    const QString faceBefore = face();
    m_downloading = next.activeDownloading();
    if (rebuild)
        rebuildBrowse(next);
    // Clearing refreshes the selection's list and the panel itself, so this branch needs no
    // refresh of its own.
    if (dropped)
        clearSelectionAndChannel();
    else if (rebuild) {
        refreshSelectionChannels();
        // Called explicitly because refreshSelectionChannels returns early when its list is
        // unchanged, while the panel's list may still differ.
        refreshPanel();
    }
    updateFace(faceBefore);
}

void LiveHomeScreenState::rebuildBrowse(const ChannelsState &state)
{
    m_empty = state.channels->isEmpty();
    m_visibleCount = int(state.visibleChannelCount());
    m_favoriteCount = int(state.favoriteChannels()->length());
    m_recentCount = int(state.recentChannels()->length());
    m_playlistsLabel = state.playlistsLabel();
    m_categories->setSource(state);
    emit browseChanged();
    // The favourites may have changed under the playing channel, so its star is read again.
    emit favoriteMarkChanged();
}

void LiveHomeScreenState::refreshSelectionChannels()
{
    CatalogueListPtr<Channel> list;
    if (m_selection && m_holder) {
        const ChannelsState &state = m_holder->state();
        // Empty when the selection was made before a holder was there; the current usage is then
        // taken once and kept.
        if (!m_rankUsage)
            m_rankUsage = state.itemUsage;
        list = channelsOfSelection(state.copyWith({.itemUsage = m_rankUsage}), *m_selection);
    }
    // Compares the list objects: the same one keeps the model, and with it the view's rows.
    if (list == m_selectionList)
        return;
    m_selectionList = list;
    if (!list) {
        // Deleted later, not at once, because views may still hold the model until the signals
        // below reach them.
        if (m_selectionModel)
            m_selectionModel->deleteLater();
        m_selectionModel = nullptr;
    } else {
        modelOfList(m_selectionModel, list, this, reopenStaleChannelsOf(m_holder));
    }
    emit selectionChannelsChanged();
    emit currentIndexChanged();
    refreshPanel();
}

void LiveHomeScreenState::refreshPanel()
{
    CatalogueListPtr<Channel> list;
    if (m_channel && m_holder) {
        const ChannelsState &state = m_holder->state();
        list = channelPanelRows(m_rankUsage ? state.copyWith({.itemUsage = m_rankUsage}) : state, *m_channel,
                                selectionList());
    }
    if (list != m_panelList) {
        m_panelList = list;
        if (list) {
            modelOfList(m_panelModel, list, this);
        } else if (m_panelModel) {
            m_panelModel->deleteLater();
            m_panelModel = nullptr;
        }
    }
    // Sent even for the same list, since panelCurrentIndex also notifies through it and the
    // channel may have moved within the list.
    emit panelChanged();
}

void LiveHomeScreenState::setSelection(const std::optional<LiveBrowseSelection> &selection)
{
    if (selection == m_selection)
        return;
    const bool appeared = !m_selection && selection;
    m_selection = selection;
    // A new selection is ranked by the usage of this moment; it must be set before
    // refreshSelectionChannels reads it.
    m_rankUsage = m_holder ? m_holder->state().itemUsage : nullptr;
    emit selectionChanged();
    // The pane widths depend on whether there is a selection.
    emit layoutChanged();
    refreshSelectionChannels();
    // Only going from no selection to one scrolls; changing from one category to another does not.
    if (appeared)
        emit scrollToEndRequested();
}

void LiveHomeScreenState::setChannel(const ChannelPtr &channel)
{
    const bool hadChannel = bool(m_channel);
    if (channel == m_channel)
        return;
    m_channel = channel;
    // The panel follows the channel before channelChanged goes out, so listeners find the two in
    // step.
    refreshPanel();
    emit channelChanged();
    emit currentIndexChanged();
    emit favoriteMarkChanged();
    // The widths depend on whether a channel is there, not on which one, so zapping leaves the
    // layout alone.
    if (hadChannel != bool(channel))
        emit layoutChanged();
    if (!hadChannel && channel)
        emit scrollToEndRequested();
}

void LiveHomeScreenState::clearSelectionAndChannel()
{
    // The channel goes first, so that dropping the selection does not build a panel for a channel
    // about to be cleared.
    setChannel(nullptr);
    setSelection(std::nullopt);
}

ChannelPtr LiveHomeScreenState::selectionRow(int row) const
{
    if (row < 0)
        return nullptr;
    return selectionList()->tryAt(row);
}

void LiveHomeScreenState::recordPlayed(const ChannelPtr &channel)
{
    // Dereferences the channel, so callers must have ruled out null.
    if (m_holder)
        m_holder->recordChannelPlayed(*channel);
}

void LiveHomeScreenState::updateFace(const QString &before)
{
    // Silent when the inputs moved but the face did not: a width going from 500 to 550 stays
    // "compact".
    if (face() != before)
        emit faceChanged();
}

} // namespace telvora
