/*
 * Registers the plug-ins by walking one fixed table, whose order is the registration order.
 */
#include "native_plugins.h"

namespace telvora::host {

const std::array<NativePluginEntry, 6> &NativePluginOrder()
{
    // The array's size is part of its type: a new plug-in needs the 6 raised here and in the
    // header, and a missing row would leave a null name.
    static const std::array<NativePluginEntry, 6> order = {{
        {NativePlugin::cloudCore, "cloud_core"},
        {NativePlugin::secureStorage, "secure_storage"},
        {NativePlugin::mediaVideo, "media_video"},
        {NativePlugin::videoOutput, "video_output"},
        {NativePlugin::screenBrightness, "screen_brightness"},
        {NativePlugin::urlLauncher, "url_launcher"},
    }};
    return order;
}

void RegisterNativePlugins(PluginRegistrarSource &engine)
{
    for (const NativePluginEntry &entry : NativePluginOrder())
        engine.RegisterPlugin(entry.plugin, engine.RegistrarForPlugin(entry.registrationName));
}

} // namespace telvora::host
