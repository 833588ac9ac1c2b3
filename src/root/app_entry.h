#pragma once
// The entry of the application library, called once by the host after the application object
// exists. It reads none of the arguments.

#include <QString>
#include <QStringList>

#include <functional>

namespace telvora {

// Told the reason when start-up ends before the root is attached; the host reports it and
// ends the program, so no hidden window or process is left.
using StartupFailure = std::function<void(const QString &reason)>;

// Starts the application.
void appMain(const QStringList &arguments, StartupFailure onFailure);

// Ends what appMain made, as the application's quit does: the root with its holders and window,
// the jobs it set for later, the instance lock. A later run in the same process (tests) then
// starts from nothing of this one.
void appEnd();

} // namespace telvora
