#pragma once
// Readers of libmpv's property nodes: a map's entries and its track list.

#include "player/media_tracks.h"

#include <QString>

#include <mpv/client.h>

namespace telvora {

// The entry `key` of a map node, or none.
const mpv_node *mapValue(const mpv_node &map, const char *key);
QString nodeText(const mpv_node &map, const char *key);
qint64 nodeInt(const mpv_node &map, const char *key);
bool nodeFlag(const mpv_node &map, const char *key);
// The tracks of a "track-list" node; the current tracks are kept from `selection`.
MediaTracks parseTrackList(const mpv_node &list, const MediaTracks &selection);

} // namespace telvora
