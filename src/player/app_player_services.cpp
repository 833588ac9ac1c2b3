/*
 * Gathers the application-wide clock, scheduler, preferences, device flags and platform calls into
 * one value for the player. The first three are passed as addresses, so those objects must outlive
 * its use.
 */
#include "player/player_controller.h"

#include "base/clock.h"
#include "base/platform_services.h"
#include "base/preferences.h"
#include "base/scheduler.h"

namespace telvora {

PlayerServices appPlayerServices()
{
    PlayerServices services;
    services.clock = &appClock();
    services.scheduler = &appScheduler();
    // The check lets the services be built before preferences are installed.
    if (preferencesInstalled())
        services.preferences = &preferences();
    const DeviceFlags &flags = deviceFlags();
    services.flags = PlayerDeviceFlags{flags.isTvDevice, flags.isConstrainedDevice, flags.useExoPlayer};
    services.trace = [](const QString &name, const std::optional<QString> &detail) { traceEvent(name, detail); };
    services.acquireWakelock = [](const void *holder) { acquireWakelock(holder); };
    services.releaseWakelock = [](const void *holder) { releaseWakelock(holder); };
    return services;
}

} // namespace telvora
