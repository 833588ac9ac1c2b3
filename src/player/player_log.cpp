/*
 * Defines the player's log category, with debug messages off by default.
 */
#include "player/player_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcPlayer, "telvora.player", QtInfoMsg)

} // namespace telvora
