#pragma once
// The entry of the application library, called once by the host after the application object
// exists. It reads none of the arguments.

#include <QStringList>

namespace telvora {

// Starts the application. A start-up failure prints its reason on stderr and ends the event
// loop with a non-zero code; the window is never left hidden and running.
void appMain(const QStringList &arguments);

} // namespace telvora
