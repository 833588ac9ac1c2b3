#include "browse/browse_screens.h"

#include "browse/catalogue_navigation.h"

namespace telvora {

void registerBrowseScreens(AppRouteTable &table, const BrowseScreenHolders &given)
{
    BrowseScreenHolders holders = given;
    if (!holders.catalogue)
        holders.catalogue = new CatalogueNavigation(holders.channels, holders.films, holders.series,
                                                    holders.parental, holders.owner);
    registerLiveScreens(table, holders);
    registerCatalogueScreens(table, holders);
    registerDetailsScreens(table, holders);
    registerSearchScreens(table, holders);
}

} // namespace telvora
