/*
 * Checks that the services the app gives its player reach the process-wide flags, preferences and
 * wakelocks.
 */
#include "base/platform_services.h"
#include "base/preferences.h"
#include "player/player_controller.h"

#include <gtest/gtest.h>

using namespace telvora;

TEST(AppPlayerServices, ReachTheProcessServices)
{
    setDeviceFlagsForTests(DeviceFlags{true, false, false});
    MemoryPreferenceStore prefs;
    installPreferences(&prefs);
    const PlayerServices services = appPlayerServices();
    EXPECT_TRUE(services.flags.isTvDevice);
    EXPECT_EQ(services.preferences, &prefs);
    int holder = 0;
    services.acquireWakelock(&holder);
    EXPECT_TRUE(wakelockHeldBy(&holder));
    services.releaseWakelock(&holder);
    EXPECT_FALSE(wakelockHeldBy(&holder));
    // prefs is a local, so it is taken out before it dies; a fresh call then reports the store now
    // installed, here none.
    installPreferences(nullptr);
    EXPECT_EQ(appPlayerServices().preferences, nullptr);
    setDeviceFlagsForTests(DeviceFlags{});
}
