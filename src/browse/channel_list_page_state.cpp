/*
 * Picks the list the compact page shows and derives its title and chips from the same inputs.
 * Favourites win over recents, and both win over the category filter. The filter belongs to the
 * holder: start() and chooseChip() write it there, and refresh() reads it back from the holder's
 * state.
 */
#include "browse/channel_list_page_state.h"

namespace telvora {

void ChannelListPageState::setChannels(ChannelsHolder *holder)
{
    if (!followChannelsHolder(this, m_holder, holder, [this] { refresh(); }))
        return;
    emit inputsChanged();
    refresh();
}

void ChannelListPageState::setCategory(const QString &category)
{
    // The empty name from QML becomes "no category", so it is not looked up as a category whose
    // name is empty.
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
    // refresh() does not read the page's own category, so until this call the list follows the
    // filter the holder already had.
    if (m_holder && chipsShown())
        m_holder->selectCategory(m_category);
    m_started = true;
}

QString ChannelListPageState::title(const QString &language) const
{
    // Only exactly "fr" selects French; "de" or an empty string gives English.
    const AppLocalizations &l10n = lookupAppLocalizations(language == QLatin1String("fr") ? QStringLiteral("fr")
                                                                                          : QStringLiteral("en"));
    if (m_favorites)
        return l10n.tx(QStringLiteral("Favorites"), QStringLiteral("Favoris"));
    if (m_recents)
        return l10n.tx(QStringLiteral("Recently watched"), QStringLiteral("Vus récemment"));
    // Opened for "News", the page is titled "News" until started; if the "Sports" chip is then
    // chosen the title is "Sports", and with "All" there is no category and the channel count is
    // used.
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
    // Stays null without a holder, so channelList() falls back to the empty list and the count
    // becomes 0.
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
    // Sent before the list check, because the chips, the filter, the grid flag and the label can
    // change while the list object stays the same.
    emit stateChanged();
    if (list == m_list)
        return;
    m_list = list;
    if (list)
        modelOfList(m_model, list, this, reopenStaleChannelsOf(m_holder));
    emit listChanged();
}

} // namespace telvora
