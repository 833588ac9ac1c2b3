#pragma once
// A screen's hold on the film or series list while it shows it.

#include "browse/catalogue_holder.h"

#include <QMetaObject>
#include <QPointer>

namespace telvora {

// A screen that shows the film or series list: counted among the list's users while it lives,
// and, while it follows the holder, loading again when the holder falls back to idle (the
// active playlists changed), so it never waits on "Loading the catalogue…" for a load that
// nothing starts.
template <typename T>
class CatalogueListUse {
public:
    explicit CatalogueListUse(CatalogueHolder<T> *holder);
    ~CatalogueListUse();
    CatalogueListUse(const CatalogueListUse &) = delete;
    CatalogueListUse &operator=(const CatalogueListUse &) = delete;

    // Starts the load (not waited for) and, from now on, loads again on every idle state.
    void loadAndFollow();
    CatalogueHolder<T> *holder() const { return m_holder; }

private:
    QPointer<CatalogueHolder<T>> m_holder;
    QMetaObject::Connection m_follow;
};

extern template class CatalogueListUse<Film>;
extern template class CatalogueListUse<Series>;

} // namespace telvora
