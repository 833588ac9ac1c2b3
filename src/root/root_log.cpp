/*
 * Defines the root's log category, which drops debug messages by default.
 */
#include "root/root_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcRoot, "telvora.root", QtInfoMsg)

} // namespace telvora
