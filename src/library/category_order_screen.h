#pragma once
// The category order screen's page of one kind. Its state is CategoryOrderScreenState, over the
// kind's CategoryOrderSource.

#include "catalogue/kinds.h"
#include "shell/navigation/navigator.h"

#include <QObject>

namespace telvora {

// The order screen's page: for live the named route "/category-order", for films and series a
// standard page route of the same screen with the kind and its source.
RouteSpec categoryOrderPage(CatalogueKind kind, QObject *source);
void openCategoryOrder(Navigator &navigator, CatalogueKind kind, QObject *source = nullptr);

} // namespace telvora
