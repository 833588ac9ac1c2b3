/*
 * Keeps the page's list in step with the holder and the chosen category. A new holder or category
 * forces a refresh, while the holder's own notifications are dropped when the browse fields have
 * not changed.
 */
#include "browse/channel_category_page_state.h"

namespace telvora {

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
    // The list does not depend on the tab; play() just passes it on, so no refresh is needed.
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
    // The category is not among these fields, so setCategory() has to force its way past this
    // check or the previous category's rows would stay.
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
