#include "browse/browse_pages.h"

#include "browse/films_holder.h"
#include "browse/series_holder.h"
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
    return {{QString::fromLatin1(name), QVariant::fromValue<QObject *>(holder)}};
}

} // namespace

QCoro::Task<void> openFilmDetails(Navigator &navigator, FilmsHolder &films, FilmPtr film, int tab, bool plainRoute)
{
    RouteSpec spec = detailsRoute("FilmDetailsPage.qml", holderProperty("films", &films), filmArguments(film), tab,
                                  plainRoute);
    if (tab >= 0)
        spec = navigator.framed(std::move(spec), tab);
    co_await navigator.push(std::move(spec));
}

QCoro::Task<void> openSeriesDetails(Navigator &navigator, SeriesHolder &series, SeriesPtr value, int tab,
                                    bool plainRoute)
{
    RouteSpec spec = detailsRoute("SeriesDetailsPage.qml", holderProperty("seriesHolder", &series),
                                  seriesArguments(value), tab, plainRoute);
    if (tab >= 0)
        spec = navigator.framed(std::move(spec), tab);
    co_await navigator.push(std::move(spec));
}

} // namespace telvora
