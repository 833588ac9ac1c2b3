/*
 * Keeps two list models for the page, the route's list and the panel's rows, and remakes each only
 * when its list differs from the one last shown. A change of current channel refreshes the panel
 * alone, while refresh() does the panel first and then the route's list. Row numbers from QML are
 * looked up in those same lists.
 */
#include "browse/compact_channel_page_state.h"

namespace telvora {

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
    // Sent even when the rows stayed the same, since the current channel may now sit on another
    // row of them.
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

} // namespace telvora
