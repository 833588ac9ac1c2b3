/*
 * Defines the account log category; debug lines are off by default.
 */
#include "account/account_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcAccount, "telvora.account", QtInfoMsg)

} // namespace telvora
