/*
 * Holds what the films and series list and category pages show, and turns their row taps into
 * actions. The base class keeps the inputs (filter, tab, actions), and the template reads the
 * items from the holder's state on each call. A setter or a holder change emits signals, on which
 * QML reads the title, count and model again. Rows are therefore looked up in the list as it is at
 * the moment of the tap.
 */
#include "browse/catalogue_list_page_state.h"

#include "browse/navigator_catalogue_actions.h"
#include "shell/app.h"
#include "shell/localization.h"
#include "shell/ui/notice_center.h"

namespace telvora {

// --- CatalogueListPageState

CatalogueListPageState::CatalogueListPageState(CatalogueKind kind, QObject *parent) : QObject(parent), m_kind(kind)
{
    // The title and the count line are translated when read, so a language change only has to make
    // QML read them again.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &CatalogueListPageState::contentChanged);
}

const AppLocalizations &CatalogueListPageState::l10n() const
{
    if (App *app = App::instance())
        return app->localizations();
    return currentLocalizations();
}

NoticeCenter &CatalogueListPageState::noticeCenter() const
{
    return m_notices ? *m_notices : notices();
}

void CatalogueListPageState::setActionsObject(NavigatorCatalogueActions *actions)
{
    if (actions == m_actions.object())
        return;
    m_actions.setObject(actions);
    emit inputsChanged();
}

void CatalogueListPageState::setFilter(const BrowseFilter &filter)
{
    // Stops repeated assignments from QML bindings from signalling a change that did not happen.
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit inputsChanged();
    emit contentChanged();
}

void CatalogueListPageState::setCategory(const QString &category)
{
    BrowseFilter next = m_filter;
    // QML has no optional, so an empty text stands for no category, and category() gives an empty
    // text back for it. The favourites and recents flags of the copied filter stay as they are.
    next.category = category.isEmpty() ? std::nullopt : std::optional<QString>(category);
    setFilter(next);
}

void CatalogueListPageState::setFavorites(bool on)
{
    BrowseFilter next = m_filter;
    next.favorites = on;
    setFilter(next);
}

void CatalogueListPageState::setRecents(bool on)
{
    BrowseFilter next = m_filter;
    next.recents = on;
    setFilter(next);
}

void CatalogueListPageState::setTab(int tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit inputsChanged();
    emit contentChanged();
}

QString CatalogueListPageState::title() const
{
    if (isCategoryPage())
        return category();
    return browseFilterTitle(l10n(), kind(), m_filter);
}

QString CatalogueListPageState::countLine() const
{
    return catalogueCountLine(l10n(), kind(), itemCount());
}

// --- CatalogueListPageOf

template <typename T>
void CatalogueListPageOf<T>::setHolder(Holder *holder)
{
    if (holder == m_holder)
        return;
    // Without this the page would go on repainting for the changes of the holder it has left.
    QObject::disconnect(m_changes);
    m_holder = holder;
    if (m_holder)
        m_changes = QObject::connect(m_holder, &HolderBase::changed, this, [this] { emit contentChanged(); });
    emit inputsChanged();
    emit contentChanged();
}

template <typename T>
CatalogueListPtr<T> CatalogueListPageOf<T>::items() const
{
    if (!m_holder)
        return emptyCatalogueList<T>();
    if (isCategoryPage())
        return m_holder->state().ofCategory(category());
    return shownItems(m_holder->state(), filter());
}

template <typename T>
CatalogueListModel *CatalogueListPageOf<T>::itemsModel() const
{
    // The getter is const but the model function takes a non-const page, hence the cast. The
    // callback lets a row that can't be read ask the holder to reopen a stale list.
    return modelOfList(m_model, items(), const_cast<CatalogueListPageOf *>(this), reopenStaleListOf<T>(m_holder.data()));
}

template <typename T>
QStringList CatalogueListPageOf<T>::favouriteIds() const
{
    return m_holder ? m_holder->state().favouriteIds->toList() : QStringList();
}

template <typename T>
QString CatalogueListPageOf<T>::itemIdAt(int row) const
{
    const RecordPtr<T> item = items()->tryAt(row);
    return item ? item->id() : QString();
}

template <typename T>
void CatalogueListPageOf<T>::tapItem(int row)
{
    const RecordPtr<T> item = items()->tryAt(row);
    if (!item || !m_actions)
        return;
    // Noted before the details open, so that on return the focus goes back to this row only if it
    // still shows the same id.
    m_opened = {row, item->id()};
    // A category page passes its own home tab and true, a list page the fixed tab of its kind and
    // false.
    Kind::openDetails(*m_actions.get(), *item, isCategoryPage() ? tab() : Kind::tab, isCategoryPage());
}

template <typename T>
void CatalogueListPageOf<T>::longPressItem(int row)
{
    if (!Kind::longPressTogglesFavorite)
        return;
    const RecordPtr<T> item = items()->tryAt(row);
    if (item && m_holder)
        toggleFavoriteWithNotice<T>(*m_holder, *item, noticeCenter(), l10n());
}

template class CatalogueListPageOf<Film>;
template class CatalogueListPageOf<Series>;

} // namespace telvora
