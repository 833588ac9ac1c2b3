#include "browse/browse_pages.h"

#include "library/channels_holder.h"
#include "shell/navigation/navigator.h"
#include "shell/qml_modules.h"

namespace telvora {

void openChannelCategoryPage(Navigator &navigator, ChannelsHolder &channels, const QString &category, int tab)
{
    RouteSpec spec;
    spec.screen = qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("ChannelCategoryPage.qml"));
    spec.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(&channels)}};
    spec.arguments = {{QStringLiteral("category"), category}, {QStringLiteral("tab"), tab}};
    spec.kind = RouteKind::plain;
    navigator.pushRoute(tab >= 0 ? navigator.framed(std::move(spec), tab) : std::move(spec));
}

} // namespace telvora
