#include "browse/browse_screens.h"

namespace telvora {

void registerBrowseScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    registerLiveScreens(table, holders);
    registerCatalogueScreens(table, holders);
    registerDetailsScreens(table, holders);
    registerSearchScreens(table, holders);
}

} // namespace telvora
