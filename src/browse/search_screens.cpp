#include "browse/browse_screens.h"

#include "shell/navigation/app_routes.h"

namespace telvora {

void registerSearchScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    Q_UNUSED(table);
    Q_UNUSED(holders);
}

} // namespace telvora
