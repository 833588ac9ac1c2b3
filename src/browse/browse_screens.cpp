/*
 * Fills the route table with the browse screens, pairing a route name with a QML file and the
 * holders it receives as properties. registerBrowseScreens settles on one CatalogueNavigation and
 * hands the same set of holders to the live, catalogue and search groups, which can also be called
 * one by one. The table receives plain pointers, so the holders have to outlive the screens that
 * use them.
 */
#include "browse/browse_screens.h"

#include "browse/catalogue_navigation.h"
#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "library/channels_holder.h"
#include "library/parental_holder.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

namespace {

// Stores the pointer as QObject *, so one helper serves the different holder classes; null becomes
// a variant holding a null pointer, not an invalid variant.
QVariant object(QObject *value)
{
    return QVariant::fromValue<QObject *>(value);
}

} // namespace

void registerBrowseScreens(AppRouteTable &table, const BrowseScreenHolders &given)
{
    // A copy, because the catalogue may be filled in below while the caller's struct is const.
    BrowseScreenHolders holders = given;
    // Made before the groups run, so that they share one object. Left to registerCatalogueScreens,
    // the search screen would be given a null catalogue.
    if (!holders.catalogue)
        holders.catalogue = new CatalogueNavigation(holders.channels, holders.films, holders.series,
                                                    holders.parental, holders.owner);
    registerLiveScreens(table, holders);
    registerCatalogueScreens(table, holders);
    registerSearchScreens(table, holders);
}

void registerLiveScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    // Without channels or parental control the live route stays unset.
    if (!holders.channels || !holders.parental)
        return;
    // A home destination: the table shows it inside the home frame, without transition.
    table.setScreen(routes::categories,
                    {qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("LiveHomeScreen.qml")), RouteKind::plain,
                     {{QStringLiteral("channels"), object(holders.channels)},
                      {QStringLiteral("parental"), object(holders.parental)}}});
}

void registerCatalogueScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    CatalogueNavigation *catalogue = holders.catalogue;
    // Reached when this group is registered alone; the new object serves these three routes and is
    // not written back to the holders.
    if (!catalogue)
        catalogue = new CatalogueNavigation(holders.channels, holders.films, holders.series, holders.parental,
                                            holders.owner);
    const auto screen = [&](const QString &name, const char *file) {
        table.setScreen(name, {qmlModuleFile(QStringLiteral("Browse"), QString::fromLatin1(file)), RouteKind::plain,
                               catalogue->pageProperties()});
    };
    screen(routes::films, "FilmsScreen.qml");
    screen(routes::series, "SeriesScreen.qml");
    screen(routes::controlled, "ControlledContentScreen.qml");
}

void registerSearchScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    table.setScreen(routes::search, {qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("SearchScreen.qml")),
                                     RouteKind::plain,
                                     {{QStringLiteral("channels"), object(holders.channels)},
                                      {QStringLiteral("films"), object(holders.films)},
                                      {QStringLiteral("series"), object(holders.series)},
                                      {QStringLiteral("catalogue"), object(holders.catalogue)}}});
}

} // namespace telvora
