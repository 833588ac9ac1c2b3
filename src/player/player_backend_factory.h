#pragma once
// The media player a controller plays on: the one its services make (tests), else the native
// bridge when the device uses it, else libmpv.

#include "player/player_services.h"

namespace telvora {

// The buffer of the media player by device class.
qint64 playerBufferBytes(const PlayerDeviceFlags &flags);

// A bridge player for a live channel or a film or episode, over the services' native end.
std::unique_ptr<MediaPlayer> createExoPlayer(const PlayerServices &services, bool live);
std::unique_ptr<MediaPlayer> createPlayerBackend(const PlayerServices &services, bool live);

} // namespace telvora
