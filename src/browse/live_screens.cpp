#include "browse/browse_screens.h"

#include "library/channels_holder.h"
#include "library/parental_holder.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

void registerLiveScreens(AppRouteTable &table, const BrowseScreenHolders &holders)
{
    if (!holders.channels || !holders.parental)
        return;
    // A home destination: the table shows it inside the home frame, without transition.
    table.setScreen(routes::categories,
                    {qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("LiveHomeScreen.qml")), RouteKind::plain,
                     {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(holders.channels)},
                      {QStringLiteral("parental"), QVariant::fromValue<QObject *>(holders.parental)}}});
}

} // namespace telvora
