/*
 * Turns the device flags into a buffer size and hands it, with the outputs or the bridge's
 * options, to the back-end it builds, which the caller then owns.
 */
#include "player/player_backend_factory.h"

#include "player/bridge/exo_bridge_player.h"
#include "player/bridge/mpv_native_end.h"
#include "player/mpv_media_player.h"

namespace telvora {

qint64 playerBufferBytes(const PlayerDeviceFlags &flags)
{
    constexpr qint64 MiB = 1024 * 1024;
    // MiB is a qint64, so the product is too: a constrained TV gets 20 * 1,048,576 = 20,971,520
    // bytes.
    if (flags.isTvDevice)
        return (flags.isConstrainedDevice ? 20 : 32) * MiB;
    return (flags.isConstrainedDevice ? 24 : 48) * MiB;
}

std::unique_ptr<MediaPlayer> createExoPlayer(const PlayerServices &services, bool live)
{
    ExoCreateArgs args;
    args.bufferBytes = playerBufferBytes(services.flags);
    args.live = live;
    args.tunneling = tunnelingEnabled(services.preferences);
    BinaryMessenger *messenger = services.bridgeMessenger;
    if (!messenger)
        messenger = &MpvNativeEnd::instance();
    return std::make_unique<ExoBridgePlayer>(messenger, args);
}

std::unique_ptr<MediaPlayer> createPlayerBackend(const PlayerServices &services, bool live)
{
    MediaPlayerConfig config;
    config.bufferBytes = playerBufferBytes(services.flags);
    config.videoOutput = services.videoOutput;
    config.audioOutput = services.audioOutput;
    // Tested first, so a supplied factory wins even when useExoPlayer is set; it gets the config
    // but not `live`.
    if (services.createPlayer)
        return services.createPlayer(config);
    if (services.flags.useExoPlayer)
        return createExoPlayer(services, live);
    return std::make_unique<MpvMediaPlayer>(config);
}

} // namespace telvora
