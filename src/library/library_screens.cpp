/*
 * Ties the category order route to its data: one ChannelsCategoryOrder, bound to the channels
 * holder, reaches the screen as its `source` argument.
 */
#include "library/library_screens.h"

#include "library/channels_category_order.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

void registerLibraryScreens(AppRouteTable &table, ChannelsHolder &channels, QObject *owner)
{
    // Made once at registration, not per visit to the screen.
    auto *live = new ChannelsCategoryOrder(owner);
    live->setHolder(&channels);
    table.setScreen(routes::categoryOrder,
                    {qmlModuleFile(QStringLiteral("Library"), QStringLiteral("CategoryOrderScreen.qml")),
                     RouteKind::standard,
                     {{QStringLiteral("source"), QVariant::fromValue<QObject *>(live)}}});
}

} // namespace telvora
