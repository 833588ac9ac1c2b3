/*
 * Builds the order screen's route and pushes it; the kind travels as a route argument, in its key
 * form, and the source as a page property holding only the pointer.
 */
#include "library/category_order_screen.h"

#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"

namespace telvora {

RouteSpec categoryOrderPage(CatalogueKind kind, QObject *source)
{
    RouteSpec spec;
    spec.screen = qmlModuleFile(QStringLiteral("Library"), QStringLiteral("CategoryOrderScreen.qml"));
    spec.kind = RouteKind::standard;
    spec.arguments = {{QStringLiteral("kind"), catalogueKindKey(kind)}};
    spec.pageProperties = {{QStringLiteral("source"), QVariant::fromValue(source)}};
    return spec;
}

void openCategoryOrder(Navigator &navigator, CatalogueKind kind, QObject *source)
{
    // The live route takes no source, so one passed for live is ignored.
    if (kind == CatalogueKind::live)
        navigator.pushNamedRoute(routes::categoryOrder);
    else
        navigator.pushRoute(categoryOrderPage(kind, source));
}

} // namespace telvora
