#pragma once
// Screen elements reach the playlist service through the channels holder of the root state.

#include <QObject>

namespace telvora {

class PlaylistService;

// The service the root state's channels holder was created with; null before the root state
// exists (or when it has no channels holder).
PlaylistService *playlistServiceOf(const QObject *screenContext);

} // namespace telvora
