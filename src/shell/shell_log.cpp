/*
 * Defines the shell's logging category; debug messages are off by default.
 */
#include "shell/shell_log.h"

namespace telvora {

Q_LOGGING_CATEGORY(lcShell, "telvora.shell", QtInfoMsg)

} // namespace telvora
