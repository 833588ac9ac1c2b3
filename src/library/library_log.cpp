/*
 * Log category of the library code; debug messages are off by default.
 */
#include "library/library_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcLibrary, "telvora.library", QtInfoMsg)

} // namespace telvora
