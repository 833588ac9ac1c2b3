/*
 * Builds the routes of two channel pages and pushes them on the navigator. Both pass the
 * ChannelsHolder as a QObject pointer in the page properties, and what to show as arguments. The
 * category page can be placed inside a tab's frame, while the list page goes on unframed and its
 * route is returned to the caller.
 */
#include "browse/live_pages.h"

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
    // Tab 2 gives a page framed in that tab; -1 pushes the bare page, which still receives -1 as
    // its "tab" argument.
    navigator.pushRoute(tab >= 0 ? navigator.framed(std::move(spec), tab) : std::move(spec));
}

QUrl channelListPageScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("ChannelListPage.qml"));
}

Route *openChannelListPage(Navigator &navigator, ChannelsHolder &channels, const std::optional<QString> &category,
                           bool favorites, bool recents)
{
    RouteSpec spec;
    spec.screen = channelListPageScreen();
    spec.kind = RouteKind::standard;
    spec.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(&channels)}};
    spec.arguments = {{QStringLiteral("favorites"), favorites}, {QStringLiteral("recents"), recents}};
    // The flags win: with favorites true and category "News" the page gets no category argument.
    if (category && !favorites && !recents)
        spec.arguments.insert(QStringLiteral("category"), *category);
    return navigator.pushRoute(std::move(spec));
}

} // namespace telvora
