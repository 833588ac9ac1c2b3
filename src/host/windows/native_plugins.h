#pragma once
// The native plug-ins the program registers with the engine, in their order.

#include <array>

namespace telvora::host {

enum class NativePlugin {
    cloudCore,       // inside the program; the application code never calls it
    secureStorage,
    mediaVideo,
    videoOutput,
    screenBrightness,
    urlLauncher,
};

struct NativePluginEntry {
    NativePlugin plugin;
    const char *registrationName;
};

const std::array<NativePluginEntry, 6> &NativePluginOrder();

// What the engine offers the plug-ins: a registrar per registration name, and each plug-in's
// own registration with it (plug-ins 2 to 6 are libraries the Windows program imports).
class PluginRegistrarSource {
public:
    virtual ~PluginRegistrarSource() = default;
    virtual void *RegistrarForPlugin(const char *registrationName) = 0;
    virtual void RegisterPlugin(NativePlugin plugin, void *registrar) = 0;
};

void RegisterNativePlugins(PluginRegistrarSource &engine);

} // namespace telvora::host
