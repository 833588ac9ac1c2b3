/*
 * Turns a page's requests into routes on its navigator, with the holders taken from the catalogue
 * navigation. The three inputs are set separately and may be null or destroyed, so the methods
 * that push a page test what they need and otherwise do nothing. Navigator and route are also
 * handed to the VOD context, through which film playback and the resume question run. Live
 * channels branch off to the channel category page before the film and series page builders are
 * reached.
 */
#include "browse/navigator_catalogue_actions.h"

#include "browse/browse_pages.h"
#include "browse/film_details_state.h"
#include "library/category_order_screen.h"

namespace telvora {

namespace {

constexpr int kControlledTab = 4;

} // namespace

// The context is a child of this object and is deleted with it, so a plain pointer is enough.
NavigatorCatalogueActions::NavigatorCatalogueActions(QObject *parent)
    : QObject(parent), m_context(new NavigatorVodScreenContext(this))
{
}

void NavigatorCatalogueActions::setCatalogue(CatalogueNavigation *catalogue)
{
    // A destroyed catalogue already reads as null here, so setting null afterwards emits nothing.
    if (catalogue == m_catalogue)
        return;
    m_catalogue = catalogue;
    emit inputsChanged();
}

void NavigatorCatalogueActions::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    // The context holds its own navigator pointer; without this line films would go on opening
    // over the previous one.
    m_context->setNavigator(navigator);
    emit inputsChanged();
}

void NavigatorCatalogueActions::setRoute(Route *route)
{
    if (route == m_route)
        return;
    m_route = route;
    m_context->setRoute(route);
    emit inputsChanged();
}

void NavigatorCatalogueActions::openListPage(CatalogueKind kind, const BrowseFilter &filter)
{
    // A live filter without a category opens nothing, and the return keeps the live kind away from
    // the list page below.
    if (kind == CatalogueKind::live) {
        // The channel list page of a category belongs to the live group; a released category
        // opens inside the controlled destination instead.
        if (m_navigator && m_catalogue && m_catalogue->channels() && filter.category)
            openChannelCategoryPage(*m_navigator, *m_catalogue->channels(), *filter.category, kControlledTab);
        return;
    }
    if (m_navigator && m_catalogue)
        m_navigator->pushRoute(catalogueListPage(*m_catalogue, kind, filter));
}

void NavigatorCatalogueActions::openCategoryPage(CatalogueKind kind, const QString &category, int tab)
{
    if (!m_navigator || !m_catalogue)
        return;
    if (kind == CatalogueKind::live) {
        if (m_catalogue->channels())
            openChannelCategoryPage(*m_navigator, *m_catalogue->channels(), category, tab);
        return;
    }
    RouteSpec spec = catalogueCategoryPage(*m_catalogue, kind, category);
    // The argument has to go in before the spec is moved into framed() or pushRoute().
    spec.arguments.insert(QStringLiteral("tab"), tab);
    m_navigator->pushRoute(tab >= 0 ? m_navigator->framed(std::move(spec), tab) : std::move(spec));
}

void NavigatorCatalogueActions::openCategoryOrder(CatalogueKind kind)
{
    // Only the navigator is required: without a catalogue the order screen opens with a null
    // source.
    if (m_navigator)
        telvora::openCategoryOrder(*m_navigator, kind, m_catalogue ? m_catalogue->orderSource(kind) : nullptr);
}

void NavigatorCatalogueActions::openFilmDetails(const Film &film, int tab, bool plainRoute)
{
    // The film is copied into shared ownership, so the page does not depend on how long the
    // caller's reference lasts.
    if (m_navigator && m_catalogue && m_catalogue->films())
        telvora::openFilmDetails(*m_navigator, *m_catalogue->films(), std::make_shared<const Film>(film), tab,
                                 plainRoute);
}

QCoro::Task<void> NavigatorCatalogueActions::openSeriesDetails(const Series &series, int tab, bool plainRoute)
{
    if (!m_navigator || !m_catalogue || !m_catalogue->series())
        co_return;
    // The copy is made before the first suspension, so the caller's series may go while this
    // coroutine waits.
    auto opening = telvora::openSeriesDetails(*m_navigator, *m_catalogue->series(),
                                              std::make_shared<const Series>(series), tab, plainRoute);
    co_await opening;
}

QCoro::Task<void> NavigatorCatalogueActions::playFilmAskingResume(const Film &film)
{
    // A guarded pointer goes along because the page, and the context with it, can be destroyed
    // during the wait.
    auto playing =
        telvora::playFilmAskingResume(QPointer<VodScreenContext>(m_context), std::make_shared<const Film>(film));
    co_await playing;
}

void NavigatorCatalogueActions::openControlledCategories(CatalogueKind kind)
{
    if (!m_navigator || !m_catalogue)
        return;
    m_navigator->pushRoute(m_navigator->framed(controlledCategoriesPage(*m_catalogue, kind), kControlledTab));
}

} // namespace telvora
