/*
 * Defines the catalogue's log category; debug messages are off by default.
 */
#include "catalogue/catalogue_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcCatalogue, "telvora.catalogue", QtInfoMsg)

} // namespace telvora
