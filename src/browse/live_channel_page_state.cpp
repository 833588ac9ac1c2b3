/*
 * Keeps a playing channel beside the list of its category and decides when that list is rebuilt,
 * re-ranked or scrolled anew. Both a switch of channel and a refresh from the base class end in
 * rebuildPanel, which replaces the model only for a different list object. resetPosition then
 * computes the scroll offset and raises the epoch.
 */
#include "browse/live_channel_page_state.h"

#include <algorithm>

namespace telvora {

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
    // With 700 left beside the panel the content is 700 wide; a panel wider than the page gives 0,
    // not a negative width.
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
    // From now on new arguments no longer reposition the list, so the user's scroll survives them.
    m_switched = true;
    // The states the recording brings wait: another category is ranked with the new use.
    m_switching = true;
    PlayingChannelState::switchTo(channel);
    m_switching = false;
    // Must precede rebuildPanel, which then takes fresh usage and repositions; within one category
    // neither happens.
    if (categoryChanged)
        m_positioned = false;
    rebuildPanel(false);
}

void LiveChannelPageState::refresh(bool force)
{
    // m_seen stays as it was, so a later refresh still notices what changed during the switch.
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
        // Ranks with the kept usage in place of the state's own, so a play just recorded moves no
        // row.
        list = state.copyWith({.itemUsage = m_rankUsage}).channelsOfCategory(*m_current->category());
    }
    const bool listChanged = list != m_panelList;
    if (listChanged) {
        m_panelList = list;
        modelOfList(m_panelModel, list, this, reopenStaleChannelsOf(m_holder));
        emit panelChanged();
        emit currentIndexChanged();
    }
    // The first list and another category always position; otherwise only new arguments that gave
    // another list before any switch do.
    if (m_current && (!m_positioned || (argumentsChanged && listChanged && !m_switched)))
        resetPosition();
}

void LiveChannelPageState::resetPosition()
{
    m_positioned = true;
    m_initialOffset = channelListInitialOffset(catalogueIndexOf(*panelList(), m_current->url()));
    // Raised after the offset is set, so whoever reacts to the signal reads the matching pair.
    ++m_positionEpoch;
    emit positionReset();
}

} // namespace telvora
