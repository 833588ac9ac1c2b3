#pragma once
// What the tests of the controller over the bridge share: the services of a controller whose
// bridge talks to a scripted native end, the end's channels for player 7, and a route table
// that resolves every name.

#include "player/player_controller.h"
#include "scripted_native_end.h"
#include "shell/navigation/navigator.h"

namespace telvora::test {

inline const QString kPlayer7 = kExoPlayerChannelPrefix + QStringLiteral("7");
inline const QString kEvents7 = kExoEventChannelPrefix + QStringLiteral("7");

// A snapshot of a native player showing a picture.
inline QVariantMap playingPictureEvent()
{
    return {{"playing", true}, {"positionMs", 1000}, {"width", 1280}, {"height", 720}};
}

inline PlayerServices bridgedServices(ScriptedNativeEnd &end, const Clock *clock, Scheduler *scheduler,
                                      PreferenceStore *prefs, PlayerMemoryMode *memoryMode, bool tv)
{
    PlayerServices s;
    s.clock = clock;
    s.scheduler = scheduler;
    s.preferences = prefs;
    s.flags.isTvDevice = tv;
    s.flags.useExoPlayer = true;
    s.memoryMode = memoryMode;
    s.bridgeMessenger = &end;
    return s;
}

class AnyRoute : public RouteTable {
public:
    RouteSpec resolve(const QString &name, const QVariantMap &arguments) const override
    {
        RouteSpec spec;
        spec.name = name;
        spec.arguments = arguments;
        return spec;
    }
};

} // namespace telvora::test
