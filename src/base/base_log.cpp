/*
 * Defines both logging categories, with info as their default threshold.
 */
#include "base/base_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcBase, "telvora.base", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTrace, "telvora.trace", QtInfoMsg)

} // namespace telvora
