#include "browse/search_result_opener.h"

#include "base/platform_services.h"
#include "browse/browse_pages.h"
#include "browse/channel_page_states.h"
#include "shell/navigation/navigator.h"
#include "shell/qml_modules.h"

namespace telvora {

namespace {

// The search's tab, where a page shown inside the home frame belongs.
constexpr int kSearchTab = 1;

QVariant object(QObject *value)
{
    return QVariant::fromValue<QObject *>(value);
}

RouteKind routeKindOf(SearchRouteKind kind)
{
    switch (kind) {
    case SearchRouteKind::standard:
        return RouteKind::standard;
    case SearchRouteKind::page:
        return deviceFlags().isTvDevice ? RouteKind::plain : RouteKind::standard;
    case SearchRouteKind::plain:
        break;
    }
    return RouteKind::plain;
}

bool isListPage(SearchDestination destination)
{
    return destination == SearchDestination::channelListPage || destination == SearchDestination::filmListPage ||
           destination == SearchDestination::seriesListPage;
}

} // namespace

QUrl searchCategoryPageScreen(SearchDestination destination)
{
    const char *file = "";
    switch (destination) {
    case SearchDestination::channelListPage:
        file = "ChannelListPage.qml";
        break;
    case SearchDestination::channelCategoryPage:
        file = "ChannelCategoryPage.qml";
        break;
    case SearchDestination::filmListPage:
        file = "FilmListPage.qml";
        break;
    case SearchDestination::filmCategoryPage:
        file = "FilmCategoryPage.qml";
        break;
    case SearchDestination::seriesListPage:
        file = "SeriesListPage.qml";
        break;
    case SearchDestination::seriesCategoryPage:
        file = "SeriesCategoryPage.qml";
        break;
    default:
        return {};
    }
    return qmlModuleFile(QStringLiteral("Browse"), QString::fromLatin1(file));
}

NavigatorSearchOpener::NavigatorSearchOpener(Navigator &navigator, ChannelsHolder &channels, FilmsHolder &films,
                                             SeriesHolder &series)
    : m_navigator(&navigator), m_channels(&channels), m_films(&films), m_series(&series)
{
}

void NavigatorSearchOpener::openSearchResult(const SearchOpening &opening)
{
    switch (opening.destination) {
    case SearchDestination::compactChannelPage:
    case SearchDestination::liveChannelPage: {
        ChannelPageOpening how;
        how.compactPage = opening.destination == SearchDestination::compactChannelPage;
        how.routeKind = routeKindOf(opening.route);
        how.dropTextFocus = false;
        const CatalogueListPtr<Channel> list =
            MemoryList<Channel>::create(opening.list ? *opening.list : std::vector<ChannelPtr>{});
        RouteSpec spec = channelPageRoute(*m_channels, how, opening.channel, list, opening.tab);
        // The live channel page belongs to the search's tab, inside the home frame.
        if (!how.compactPage && spec.homeIndex < 0)
            spec = m_navigator->framed(std::move(spec), opening.tab);
        m_navigator->pushRoute(std::move(spec));
        return;
    }
    case SearchDestination::filmDetails:
        // On a compact layout the details show alone, outside the home frame.
        openFilmDetails(*m_navigator, *m_films, opening.film,
                        opening.route == SearchRouteKind::plain ? opening.tab : -1,
                        opening.route == SearchRouteKind::plain);
        return;
    case SearchDestination::seriesDetails:
        openSeriesDetails(*m_navigator, *m_series, opening.series,
                          opening.route == SearchRouteKind::plain ? opening.tab : -1,
                          opening.route == SearchRouteKind::plain);
        return;
    case SearchDestination::channelCategoryPage:
        openChannelCategoryPage(*m_navigator, *m_channels, opening.category, kSearchTab);
        return;
    case SearchDestination::channelListPage:
    case SearchDestination::filmListPage:
    case SearchDestination::filmCategoryPage:
    case SearchDestination::seriesListPage:
    case SearchDestination::seriesCategoryPage:
        break;
    }
    RouteSpec spec;
    spec.screen = searchCategoryPageScreen(opening.destination);
    spec.kind = routeKindOf(opening.route);
    spec.arguments = {{QStringLiteral("category"), opening.category}};
    if (opening.destination == SearchDestination::channelListPage)
        spec.pageProperties = {{QStringLiteral("channels"), object(m_channels)}};
    else if (opening.destination == SearchDestination::filmListPage ||
             opening.destination == SearchDestination::filmCategoryPage)
        spec.pageProperties = {{QStringLiteral("films"), object(m_films)}};
    else
        spec.pageProperties = {{QStringLiteral("seriesHolder"), object(m_series)}};
    if (isListPage(opening.destination)) {
        spec.arguments.insert(QStringLiteral("favorites"), false);
        spec.arguments.insert(QStringLiteral("recents"), false);
        m_navigator->pushRoute(std::move(spec));
        return;
    }
    spec.arguments.insert(QStringLiteral("tab"), opening.tab);
    m_navigator->pushRoute(m_navigator->framed(std::move(spec), opening.tab));
}

} // namespace telvora
