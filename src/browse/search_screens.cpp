/*
 * Ties the search route to SearchScreen.qml and supplies the channels, films, series and catalogue
 * objects under the names that SearchScreenState also uses for its properties.
 */
#include "browse/browse_screens.h"

#include "browse/catalogue_navigation.h"
#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "library/channels_holder.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

void registerSearchScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    // Converts each holder to a plain QObject pointer first, so all four variants carry the same
    // type whatever the holder's own class is.
    const auto object = [](QObject *value) { return QVariant::fromValue<QObject *>(value); };
    table.setScreen(routes::search, {qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("SearchScreen.qml")),
                                     RouteKind::plain,
                                     {{QStringLiteral("channels"), object(holders.channels)},
                                      {QStringLiteral("films"), object(holders.films)},
                                      {QStringLiteral("series"), object(holders.series)},
                                      {QStringLiteral("catalogue"), object(holders.catalogue)}}});
}

} // namespace telvora
