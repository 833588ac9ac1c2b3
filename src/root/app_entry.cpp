#include "root/app_entry.h"

#include "root/instance_lock.h"
#include "root/startup.h"

#include "base/preferences.h"

namespace telvora {

namespace {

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
    // Held until the process ends; a second call (tests) takes the lock of its own folder.
    static std::unique_ptr<QLockFile> instance;
    std::unique_ptr<QLockFile> lock = lockInstance(applicationSupportDir());
    if (!lock) {
        const QString reason = QString::fromLatin1(kAlreadyRunningReason);
        if (!windowsCanBeShown()
            || !showAlreadyRunningWindow(defaultPreferencesPath(), [onFailure, reason] { onFailure(reason); }))
            onFailure(reason);
        return;
    }
    instance = std::move(lock);
    start(std::move(onFailure));
}

} // namespace telvora
