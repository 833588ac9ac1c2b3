// The harnesses open no catalogue file: a statement's error has no damage to report.
#include "catalogue/catalogue_damage.h"

namespace telvora {

void noteCatalogueError(const QString &, int) {}

} // namespace telvora
