/*
 * Builds the route of a film's or series' details page and pushes it; each open task finishes
 * after the push it awaits. The page gets its holder as a page property and the film or series
 * itself as a route argument. The place is settled last, so a compact screen makes the route plain
 * whatever plainRoute asked for.
 */
#include "browse/browse_pages.h"

#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "shell/app.h"
#include "shell/navigation/navigator.h"
#include "shell/qml_modules.h"

namespace telvora {

namespace {

RouteSpec detailsRoute(const char *file, QVariantMap pageProperties, QVariantMap arguments, int tab, bool plainRoute)
{
    RouteSpec spec;
    spec.screen = qmlModuleFile(QStringLiteral("Browse"), QString::fromLatin1(file));
    spec.pageProperties = std::move(pageProperties);
    spec.arguments = std::move(arguments);
    spec.kind = plainRoute ? RouteKind::plain : RouteKind::standard;
    return spec;
}

QVariantMap filmArguments(const FilmPtr &film)
{
    return {{QStringLiteral("film"), QVariant::fromValue(film)}};
}

QVariantMap seriesArguments(const SeriesPtr &series)
{
    return {{QStringLiteral("series"), QVariant::fromValue(series)}};
}

QVariantMap holderProperty(const char *name, QObject *holder)
{
    // Stored as a plain QObject pointer, which owns nothing: the holder has to outlive the page
    // that uses it.
    return {{QString::fromLatin1(name), QVariant::fromValue<QObject *>(holder)}};
}

// On a compact screen the details are a plain page of their own, outside the home frame.
RouteSpec placed(const Navigator &navigator, RouteSpec spec, int tab)
{
    const App *app = App::instance();
    // Checked before the tab: with tab 2 on a compact screen the route still goes out unframed.
    if (app && app->compactScreen()) {
        spec.kind = RouteKind::plain;
        return spec;
    }
    // A negative tab means no frame: -1 returns the route with the kind that detailsRoute() gave
    // it. The move happens only in the framed branch, so the other one returns the spec intact.
    return tab >= 0 ? navigator.framed(std::move(spec), tab) : spec;
}

} // namespace

QCoro::Task<void> openFilmDetails(Navigator &navigator, FilmsHolder &films, FilmPtr film, int tab, bool plainRoute)
{
    RouteSpec spec = detailsRoute("FilmDetailsPage.qml", holderProperty("films", &films), filmArguments(film), tab,
                                  plainRoute);
    auto pushing = navigator.push(placed(navigator, std::move(spec), tab));
    co_await pushing;
}

QCoro::Task<void> openSeriesDetails(Navigator &navigator, SeriesHolder &series, SeriesPtr value, int tab,
                                    bool plainRoute)
{
    // The holder goes in as "seriesHolder", while "series" is the key of the series itself among
    // the arguments.
    RouteSpec spec = detailsRoute("SeriesDetailsPage.qml", holderProperty("seriesHolder", &series),
                                  seriesArguments(value), tab, plainRoute);
    auto pushing = navigator.push(placed(navigator, std::move(spec), tab));
    co_await pushing;
}

} // namespace telvora
