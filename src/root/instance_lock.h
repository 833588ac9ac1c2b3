#pragma once
// The application runs once per user: the first instance holds a lock file in the application's
// data folder for as long as it runs. A lock left by a process that ended, also one that was
// killed or one that does not read (empty, garbled, another host's), is taken over; one held by
// a running instance makes the second start end at once, before it writes any of the user's data
// (preferences, secure store, catalogue) or reads more than the language chosen.

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

namespace telvora {

inline constexpr char kInstanceLockFileName[] = "telvora.lock";
// The reason given to the host (printed on standard error) when another instance runs.
inline constexpr char kAlreadyRunningReason[] = "Telvora is already running.";

// The lock of the data folder, or null when a running instance holds it. A lock that cannot be
// made at all (a read-only folder) does not stop the start: null only means "another runs".
// leftoverOpened, when given, runs each time a file that may be a leftover has been opened and
// is not locked yet (tests hold the takeover there).
std::unique_ptr<QLockFile> lockInstance(const QString &dataFolder, const std::function<void()> &leftoverOpened = {});

// Whether a window can be seen by someone (not the offscreen or minimal platforms).
bool windowsCanBeShown();

// Tells the user that Telvora already runs in a small window, in the language chosen in the
// preference file at preferencesPath (only read: the running instance owns it); calls closed once
// it is closed. False when the window could not be made.
bool showAlreadyRunningWindow(const QString &preferencesPath, std::function<void()> closed);

} // namespace telvora
