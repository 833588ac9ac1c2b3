/*
 * Counts a screen among the list's users from construction to destruction and, once following,
 * loads again whenever the holder turns idle.
 */
#include "browse/catalogue_list_use.h"

namespace telvora {

template <typename T>
CatalogueListUse<T>::CatalogueListUse(CatalogueHolder<T> *holder) : m_holder(holder)
{
    if (m_holder)
        m_holder->addListUser();
}

template <typename T>
CatalogueListUse<T>::~CatalogueListUse()
{
    QObject::disconnect(m_follow);
    if (m_holder)
        m_holder->removeListUser();
}

template <typename T>
void CatalogueListUse<T>::loadAndFollow()
{
    if (!m_holder || m_follow)
        return;
    CatalogueHolder<T> *holder = m_holder;
    // The holder is both sender and context, so the captured pointer can't outlive it.
    m_follow = QObject::connect(holder, &HolderBase::changed, holder, [holder] {
        if (holder->state().status == CatalogueStatus::idle)
            holder->load();
    });
    holder->load();
}

template class CatalogueListUse<Film>;
template class CatalogueListUse<Series>;

} // namespace telvora
