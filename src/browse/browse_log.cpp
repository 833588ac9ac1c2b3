/*
 * Defines the browse logging category; debug messages are off by default, info and above pass.
 */
#include "browse/browse_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcBrowse, "telvora.browse", QtInfoMsg)

} // namespace telvora
