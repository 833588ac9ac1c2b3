/*
 * Defines the sources' logging category, with debug messages off by default.
 */
#include "sources/sources_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcSources, "telvora.sources", QtInfoMsg)

} // namespace telvora
