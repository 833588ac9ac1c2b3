/*
 * Lets one instance run at a time and launches the start-up sequence, with failures going to a
 * single callback. The lock is taken before anything starts and is given up last in appEnd, after
 * the root has ended.
 */
#include "root/app_entry.h"

#include "root/instance_lock.h"
#include "root/startup.h"

#include "base/preferences.h"

namespace telvora {

namespace {

// Held until the run ends; a second run (tests) takes the lock of its own folder.
std::unique_ptr<QLockFile> &instanceLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

// Takes the callback by value so the coroutine keeps it across suspension. appMain drops the
// returned task, so an exception must be reported here.
QCoro::Task<void> start(StartupFailure onFailure)
{
    try {
        auto sequence = runStartupSequence(appStartupServices());
        co_await sequence;
    } catch (const std::exception &e) {
        onFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        onFailure(QStringLiteral("unknown error."));
    }
}

} // namespace

void appMain(const QStringList &arguments, StartupFailure onFailure)
{
    Q_UNUSED(arguments);
    std::unique_ptr<QLockFile> lock = lockInstance(applicationSupportDir());
    if (!lock) {
        const QString reason = QString::fromLatin1(kAlreadyRunningReason);
        // onFailure is called directly only when no window can be shown; otherwise the window
        // receives it.
        if (!windowsCanBeShown()
            || !showAlreadyRunningWindow(defaultPreferencesPath(), [onFailure, reason] { onFailure(reason); }))
            onFailure(reason);
        return;
    }
    instanceLock() = std::move(lock);
    start(std::move(onFailure));
}

void appEnd()
{
    endAppRoot();
    instanceLock().reset();
}

} // namespace telvora
