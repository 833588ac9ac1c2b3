#pragma once
// The Linux program around the application library: the application object with the names
// every data path is derived from, the icon, the arguments, and the event loop.

#include <QString>
#include <QStringList>

#include <functional>

namespace telvora::host {

inline constexpr const char *kDesktopFileName = "telvora";

using StartupFailureReport = std::function<void(const QString &reason)>;

// The library's entry. It shows the window once its root exists, and calls the report when
// start-up fails.
using HostEntry = std::function<void(const QStringList &arguments, StartupFailureReport onFailure)>;

// Prints the reason, closes any window and ends the event loop with 1 (at once when it runs,
// else as soon as it starts): a failed start never leaves a hidden window or process.
void reportStartupFailure(const QString &reason);

// The arguments after the program path (and after the options Qt took for itself), from UTF-8.
QStringList entryArguments(int argc, char *argv[]);

// Returns the event loop's exit code: 0 once the last window is closed.
int runHost(int argc, char *argv[], const HostEntry &entry);

} // namespace telvora::host
