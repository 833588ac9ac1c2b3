/*
 * Defines home's logging category, with debug messages off by default.
 */
#include "home/home_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcHome, "telvora.home", QtInfoMsg)

} // namespace telvora
