/*
 * Stands between the category order screen and a channels holder: reads come from the holder's
 * current state, saves are handed to it, its change signal is passed on, and without a holder
 * everything is empty.
 */
#include "library/channels_category_order.h"

namespace telvora {

ChannelsCategoryOrder::ChannelsCategoryOrder(QObject *parent) : CategoryOrderSource(parent) {}

void ChannelsCategoryOrder::setHolder(ChannelsHolder *holder)
{
    if (holder == m_holder)
        return;
    // Without this the former holder would still announce changes here.
    QObject::disconnect(m_changes);
    m_holder = holder;
    if (holder)
        m_changes = connect(holder, &HolderBase::changed, this, &CategoryOrderSource::changed);
    emit holderChanged();
    emit changed();
}

QStringList ChannelsCategoryOrder::orderedCategories() const
{
    return m_holder ? *m_holder->state().categoryFields().orderedCategories() : QStringList();
}

bool ChannelsCategoryOrder::hasStoredOrder() const
{
    return m_holder && !m_holder->state().categoryOrder->isEmpty();
}

void ChannelsCategoryOrder::saveCategoryOrder(const QStringList &order)
{
    if (m_holder)
        m_holder->saveCategoryOrder(order);
}

} // namespace telvora
