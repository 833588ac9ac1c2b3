#include "browse/channel_page_states.h"

#include "base/platform_services.h"
#include "shell/focus/focus_keeper.h"
#include "shell/qml_modules.h"

#include <algorithm>

namespace telvora {

QUrl compactChannelPageScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("CompactChannelPage.qml"));
}

QUrl liveChannelPageScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("LiveChannelPage.qml"));
}

RouteSpec channelPageRoute(ChannelsHolder &holder, const ChannelPageOpening &opening, const ChannelPtr &channel,
                           const CatalogueListPtr<Channel> &list, int tab)
{
    RouteSpec spec;
    spec.screen = opening.compactPage ? compactChannelPageScreen() : liveChannelPageScreen();
    spec.kind = opening.routeKind;
    spec.arguments = {{QStringLiteral("channel"), QVariant::fromValue(channel)},
                      {QStringLiteral("channelList"), QVariant::fromValue(list ? list : emptyCatalogueList<Channel>())}};
    if (!opening.compactPage) {
        spec.arguments.insert(QStringLiteral("tab"), tab);
        spec.arguments.insert(QStringLiteral("openedByTouch"), openedByTouch());
    }
    spec.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(&holder)}};
    return spec;
}

Route *playChannelFromPage(Navigator &navigator, ChannelsHolder &holder, ChannelPageOrigin origin,
                           const ChannelPtr &channel, const CatalogueListPtr<Channel> &list, int tab)
{
    if (!channel)
        return nullptr;
    const ChannelPageOpening opening = channelPageOpening(origin, deviceFlags().isTvDevice);
    if (opening.dropTextFocus)
        dropTextFocus();
    holder.recordChannelPlayed(*channel);
    RouteSpec spec = channelPageRoute(holder, opening, channel, list, tab);
    // The live channel page stays inside the home frame under the tab it was opened from.
    if (!opening.compactPage && tab >= 0)
        spec = navigator.framed(std::move(spec), tab);
    return navigator.pushRoute(std::move(spec));
}

// ---- PlayingChannelState

void PlayingChannelState::setChannels(ChannelsHolder *holder)
{
    if (!followChannelsHolder(this, m_holder, holder, [this] {
            refresh(false);
            emit favoriteMarkChanged();
        }))
        return;
    emit inputsChanged();
    refresh(true);
}

void PlayingChannelState::setInitialChannel(const QVariant &channel)
{
    m_initial = channel.value<ChannelPtr>();
    emit inputsChanged();
    if (m_current != m_initial) {
        m_current = m_initial;
        emit currentChanged();
        emit currentIndexChanged();
    }
    refresh(true);
}

void PlayingChannelState::setChannelList(const QVariant &list)
{
    m_argumentList = list.value<CatalogueListPtr<Channel>>();
    emit inputsChanged();
    emit currentIndexChanged();
    refresh(true);
}

CatalogueListPtr<Channel> PlayingChannelState::argumentList() const
{
    return m_argumentList ? m_argumentList : emptyCatalogueList<Channel>();
}

int PlayingChannelState::currentIndex() const
{
    return channelRowIn(zapList(), m_current);
}

void PlayingChannelState::switchTo(const ChannelPtr &channel)
{
    if (!channel)
        return;
    if (channel != m_current) {
        m_current = channel;
        emit currentChanged();
        emit currentIndexChanged();
    }
    if (m_holder)
        m_holder->recordChannelPlayed(*channel);
}

bool PlayingChannelState::currentIsFavorite() const
{
    return m_current && m_holder && m_holder->state().favouriteUrls->contains(m_current->url());
}

void PlayingChannelState::toggleCurrentFavorite()
{
    if (m_current && m_holder)
        m_holder->toggleFavoriteChannel(*m_current);
}

CompactChannelPageState::CompactChannelPageState(QObject *parent) : PlayingChannelState(parent)
{
    connect(this, &PlayingChannelState::currentChanged, this, &CompactChannelPageState::refreshPanel);
}

void CompactChannelPageState::refresh(bool force)
{
    Q_UNUSED(force);
    refreshPanel();
    const CatalogueListPtr<Channel> list = argumentList();
    if (list == m_shown)
        return;
    m_shown = list;
    modelOfList(m_model, list, this, reopenStaleChannelsOf(m_holder));
    emit listChanged();
}

void CompactChannelPageState::refreshPanel()
{
    const CatalogueListPtr<Channel> list =
        m_current && m_holder ? channelPanelRows(m_holder->state(), *m_current, argumentList()) : argumentList();
    if (list != m_panelList) {
        m_panelList = list;
        modelOfList(m_panelModel, list, this);
    }
    emit panelChanged();
}

int CompactChannelPageState::panelCurrentIndex() const
{
    return channelRowIn(m_panelList, m_current);
}

void CompactChannelPageState::switchToRow(int row)
{
    if (row >= 0)
        switchTo(argumentList()->tryAt(row));
}

void CompactChannelPageState::switchToPanelRow(int row)
{
    if (row >= 0)
        switchTo(panelList()->tryAt(row));
}

// ---- LiveChannelPageState

LiveChannelPageState::LiveChannelPageState(QObject *parent)
    : PlayingChannelState(parent), m_fullscreenRequest(new FullscreenRequest(this))
{
}

void LiveChannelPageState::setOpenedByTouch(bool touched)
{
    m_openedByTouch = touched;
    emit inputsChanged();
}

void LiveChannelPageState::setAvailableWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit layoutChanged();
}

double LiveChannelPageState::playerContentWidth() const
{
    return std::clamp(m_width - panelWidth(), 0.0, kLivePlayerColumnMaxWidth);
}

void LiveChannelPageState::start()
{
    if (m_openedByTouch)
        m_fullscreenRequest->trigger();
}

void LiveChannelPageState::tapRow(int row)
{
    if (row < 0)
        return;
    const ChannelPtr channel = panelList()->tryAt(row);
    if (!channel)
        return;
    switchTo(channel);
    if (openedByTouch())
        m_fullscreenRequest->trigger();
}

void LiveChannelPageState::switchToRow(int row)
{
    if (row >= 0)
        switchTo(panelList()->tryAt(row));
}

void LiveChannelPageState::switchTo(const ChannelPtr &channel)
{
    if (!channel)
        return;
    // A missing and an empty category are different.
    const bool categoryChanged = !m_current || channel->category() != m_current->category();
    m_switched = true;
    // The states the recording brings wait: another category is ranked with the new use.
    m_switching = true;
    PlayingChannelState::switchTo(channel);
    m_switching = false;
    if (categoryChanged)
        m_positioned = false;
    rebuildPanel(false);
}

void LiveChannelPageState::refresh(bool force)
{
    if (m_switching)
        return;
    const std::optional<ChannelsBrowseFields> fields =
        m_holder ? std::optional(m_holder->state().browseFields()) : std::nullopt;
    if (!force && m_seen && fields && !browseFieldsChanged(*m_seen, *fields))
        return;
    m_seen = fields;
    rebuildPanel(force);
}

void LiveChannelPageState::rebuildPanel(bool argumentsChanged)
{
    CatalogueListPtr<Channel> list = argumentList();
    if (m_holder && m_current && m_current->category() && !m_current->category()->isEmpty()) {
        const ChannelsState &state = m_holder->state();
        if (!m_positioned || !m_rankUsage)
            m_rankUsage = state.itemUsage;
        list = state.copyWith({.itemUsage = m_rankUsage}).channelsOfCategory(*m_current->category());
    }
    const bool listChanged = list != m_panelList;
    if (listChanged) {
        m_panelList = list;
        modelOfList(m_panelModel, list, this, reopenStaleChannelsOf(m_holder));
        emit panelChanged();
        emit currentIndexChanged();
    }
    if (m_current && (!m_positioned || (argumentsChanged && listChanged && !m_switched)))
        resetPosition();
}

void LiveChannelPageState::resetPosition()
{
    m_positioned = true;
    m_initialOffset = channelListInitialOffset(catalogueIndexOf(*panelList(), m_current->url()));
    ++m_positionEpoch;
    emit positionReset();
}

// ---- ChannelListPageState

void ChannelListPageState::setChannels(ChannelsHolder *holder)
{
    if (!followChannelsHolder(this, m_holder, holder, [this] { refresh(); }))
        return;
    emit inputsChanged();
    refresh();
}

void ChannelListPageState::setCategory(const QString &category)
{
    m_category = category.isEmpty() ? std::nullopt : std::optional<QString>(category);
    emit inputsChanged();
    refresh();
}

void ChannelListPageState::setFavorites(bool favorites)
{
    m_favorites = favorites;
    emit inputsChanged();
    refresh();
}

void ChannelListPageState::setRecents(bool recents)
{
    m_recents = recents;
    emit inputsChanged();
    refresh();
}

QStringList ChannelListPageState::chips() const
{
    if (!m_holder || !chipsShown())
        return {};
    return *m_holder->state().orderedCategories();
}

void ChannelListPageState::start()
{
    if (m_holder && chipsShown())
        m_holder->selectCategory(m_category);
    m_started = true;
}

QString ChannelListPageState::title(const QString &language) const
{
    const AppLocalizations &l10n = lookupAppLocalizations(language == QLatin1String("fr") ? QStringLiteral("fr")
                                                                                          : QStringLiteral("en"));
    if (m_favorites)
        return l10n.tx(QStringLiteral("Favorites"), QStringLiteral("Favoris"));
    if (m_recents)
        return l10n.tx(QStringLiteral("Recently watched"), QStringLiteral("Vus récemment"));
    const std::optional<QString> shown =
        m_started && m_holder && chipsShown() ? m_holder->state().selectedCategory : m_category;
    if (shown)
        return *shown;
    return channelCountText(l10n, m_holder ? m_holder->state().visibleChannelCount() : 0);
}

void ChannelListPageState::chooseChip(const QString &category)
{
    if (m_holder)
        m_holder->selectCategory(category.isEmpty() ? std::nullopt : std::optional<QString>(category));
}

void ChannelListPageState::setGridLayout(bool grid)
{
    if (m_holder)
        m_holder->setGridLayout(grid);
}

void ChannelListPageState::play(int row, Navigator *navigator)
{
    if (!m_holder || !navigator || row < 0)
        return;
    // The list stays the one tapped in even when recording the play ranks it again.
    const CatalogueListPtr<Channel> list = channelList();
    playChannelFromPage(*navigator, *m_holder, ChannelPageOrigin::channelList, list->tryAt(row), list);
}

void ChannelListPageState::refresh()
{
    CatalogueListPtr<Channel> list;
    if (m_holder) {
        const ChannelsState &state = m_holder->state();
        if (m_favorites)
            list = state.favoriteChannels();
        else if (m_recents)
            list = state.recentChannels();
        else if (state.selectedCategory)
            list = state.channelsOfCategory(*state.selectedCategory);
        else
            list = state.allChannelsRanked();
    }
    emit stateChanged();
    if (list == m_list)
        return;
    m_list = list;
    if (list)
        modelOfList(m_model, list, this, reopenStaleChannelsOf(m_holder));
    emit listChanged();
}

// ---- ChannelCategoryPageState

void ChannelCategoryPageState::setChannels(ChannelsHolder *holder)
{
    if (!followChannelsHolder(this, m_holder, holder, [this] { refresh(false); }))
        return;
    emit inputsChanged();
    refresh(true);
}

void ChannelCategoryPageState::setCategory(const QString &category)
{
    m_category = category;
    emit inputsChanged();
    refresh(true);
}

void ChannelCategoryPageState::setTab(int tab)
{
    m_tab = tab;
    emit inputsChanged();
}

void ChannelCategoryPageState::play(int row, Navigator *navigator)
{
    if (!m_holder || !navigator || row < 0)
        return;
    const CatalogueListPtr<Channel> list = channelList();
    playChannelFromPage(*navigator, *m_holder, ChannelPageOrigin::channelCategory, list->tryAt(row), list, m_tab);
}

void ChannelCategoryPageState::refresh(bool force)
{
    if (!m_holder)
        return;
    const ChannelsBrowseFields fields = m_holder->state().browseFields();
    if (!force && m_seen && !browseFieldsChanged(*m_seen, fields))
        return;
    m_seen = fields;
    const CatalogueListPtr<Channel> list = m_holder->state().channelsOfCategory(m_category);
    if (list == m_list)
        return;
    m_list = list;
    modelOfList(m_model, list, this, reopenStaleChannelsOf(m_holder));
    emit listChanged();
}

} // namespace telvora
