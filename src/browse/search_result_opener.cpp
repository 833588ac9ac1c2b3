/*
 * Carries out an opening the search has decided on: openSearchResult() switches on the destination
 * and opens the matching page. The opening's route is turned into a RouteKind, or for film and
 * series details into a tab and a plain flag. Navigator, catalogue and holders are taken once in
 * the constructor and used without a test, so they have to be there for as long as results are
 * opened.
 */
#include "browse/search_result_opener.h"

#include "base/platform_services.h"
#include "browse/browse_pages.h"
#include "browse/channel_page_states.h"
#include "browse/live_pages.h"
#include "shell/navigation/navigator.h"
#include "shell/qml_modules.h"

namespace telvora {

namespace {

// The search's tab, where a page shown inside the home frame belongs.
constexpr int kSearchTab = 1;

// Only `page` depends on the device: plain on a television, standard elsewhere. The other two mean
// the same on both.
RouteKind routeKindOf(SearchRouteKind kind)
{
    switch (kind) {
    case SearchRouteKind::standard:
        return RouteKind::standard;
    case SearchRouteKind::page:
        return deviceFlags().isTvDevice ? RouteKind::plain : RouteKind::standard;
    case SearchRouteKind::plain:
        // Leaves the switch for the return below it, which also gives the function a result on
        // every path.
        break;
    }
    return RouteKind::plain;
}

} // namespace

NavigatorSearchOpener::NavigatorSearchOpener(Navigator &navigator, CatalogueNavigation &catalogue)
    : m_navigator(&navigator),
      m_catalogue(&catalogue),
      m_channels(catalogue.channels()),
      m_films(catalogue.films()),
      m_series(catalogue.series())
{
}

void NavigatorSearchOpener::openSearchResult(const SearchOpening &opening)
{
    switch (opening.destination) {
    case SearchDestination::compactChannelPage:
    case SearchDestination::liveChannelPage: {
        ChannelPageOpening how;
        // Both channel destinations share this branch; this flag is what separates them, here and
        // in the framing test below.
        how.compactPage = opening.destination == SearchDestination::compactChannelPage;
        how.routeKind = routeKindOf(opening.route);
        how.dropTextFocus = false;
        // An opening without a list gives the page an empty one, so the page is handed a list
        // object either way.
        const CatalogueListPtr<Channel> list =
            MemoryList<Channel>::create(opening.list ? *opening.list : std::vector<ChannelPtr>{});
        // A spec that comes back with a homeIndex of 0 or more is pushed as it is, without being
        // framed here.
        RouteSpec spec = channelPageRoute(*m_channels, how, opening.channel, list, opening.tab);
        // The live channel page belongs to the search's tab, inside the home frame.
        if (!how.compactPage && spec.homeIndex < 0)
            spec = m_navigator->framed(std::move(spec), opening.tab);
        m_navigator->pushRoute(std::move(spec));
        return;
    }
    // With a plain route and tab 1 the details get tab 1 and a plain route; with `standard` or
    // `page` they get -1 and false.
    case SearchDestination::filmDetails:
        // On a compact layout the details show alone, outside the home frame.
        openFilmDetails(*m_navigator, *m_films, opening.film,
                        opening.route == SearchRouteKind::plain ? opening.tab : -1,
                        opening.route == SearchRouteKind::plain);
        return;
    // Follows the same rule as the film details. Nothing waits for the task this opening returns.
    case SearchDestination::seriesDetails:
        openSeriesDetails(*m_navigator, *m_series, opening.series,
                          opening.route == SearchRouteKind::plain ? opening.tab : -1,
                          opening.route == SearchRouteKind::plain);
        return;
    case SearchDestination::channelCategoryPage:
        // Uses the fixed search tab and not opening.tab, so this page is framed whatever the
        // opening carries.
        openChannelCategoryPage(*m_navigator, *m_channels, opening.category, kSearchTab);
        return;
    case SearchDestination::channelListPage: {
        // Built here because openChannelListPage() always pushes a standard route, while this one
        // has to follow opening.route. Page properties and argument names must stay the same as
        // there, since both load the same screen.
        RouteSpec spec;
        spec.screen = channelListPageScreen();
        spec.kind = routeKindOf(opening.route);
        spec.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(m_channels)}};
        spec.arguments = {{QStringLiteral("category"), opening.category},
                          {QStringLiteral("favorites"), false},
                          {QStringLiteral("recents"), false}};
        m_navigator->pushRoute(std::move(spec));
        return;
    }
    case SearchDestination::filmListPage:
    case SearchDestination::seriesListPage: {
        const CatalogueKind kind =
            opening.destination == SearchDestination::filmListPage ? CatalogueKind::movies : CatalogueKind::series;
        BrowseFilter filter;
        // The category is the one field set; the rest of the filter keeps its defaults.
        filter.category = opening.category;
        RouteSpec spec = catalogueListPage(*m_catalogue, kind, filter);
        // Replaces whatever kind the page builder chose, so it has to come after the builder and
        // before the push.
        spec.kind = routeKindOf(opening.route);
        m_navigator->pushRoute(std::move(spec));
        return;
    }
    case SearchDestination::filmCategoryPage:
    case SearchDestination::seriesCategoryPage: {
        const CatalogueKind kind = opening.destination == SearchDestination::filmCategoryPage ? CatalogueKind::movies
                                                                                              : CatalogueKind::series;
        RouteSpec spec = catalogueCategoryPage(*m_catalogue, kind, opening.category);
        spec.kind = routeKindOf(opening.route);
        // The page learns its tab from this argument and framed() places it by the same number, so
        // the two must agree. There is no unframed variant here: opening.tab has to be a real tab.
        spec.arguments.insert(QStringLiteral("tab"), opening.tab);
        m_navigator->pushRoute(m_navigator->framed(std::move(spec), opening.tab));
        return;
    }
    }
}

} // namespace telvora
