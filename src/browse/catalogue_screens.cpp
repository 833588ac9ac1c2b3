/*
 * Registers the films, series and controlled-content routes with their QML files, handing each the
 * page properties of one shared navigation object.
 */
#include "browse/browse_screens.h"

#include "browse/catalogue_navigation.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

void registerCatalogueScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    CatalogueNavigation *catalogue = holders.catalogue;
    // A navigation object supplied in the holders is reused; otherwise one is created here, before
    // the lambda that reads it, so all three routes share it.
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

} // namespace telvora
