/*
 * Turns libmpv's node trees into Qt values and track lists. The typed readers look a key up
 * through mapValue and fall back to an empty string, 0 or false when it is absent or holds another
 * format. parseTrackList relies on those fallbacks, so an entry with few fields still becomes a
 * track. Nodes are read, not freed; their owner must keep them alive during the call.
 */
#include "player/mpv_nodes.h"

#include <cstring>

namespace telvora {

// The result points into the map itself and is valid no longer than the map's contents.
const mpv_node *mapValue(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

QString nodeText(const mpv_node &map, const char *key)
{
    const mpv_node *v = mapValue(map, key);
    return v && v->format == MPV_FORMAT_STRING ? QString::fromUtf8(v->u.string) : QString();
}

qint64 nodeInt(const mpv_node &map, const char *key)
{
    const mpv_node *v = mapValue(map, key);
    if (!v)
        return 0;
    if (v->format == MPV_FORMAT_INT64)
        return v->u.int64;
    // The cast drops the fraction: 2.9 becomes 2.
    if (v->format == MPV_FORMAT_DOUBLE)
        return qint64(v->u.double_);
    return 0;
}

bool nodeFlag(const mpv_node &map, const char *key)
{
    const mpv_node *v = mapValue(map, key);
    return v && v->format == MPV_FORMAT_FLAG && v->u.flag;
}

MediaTracks parseTrackList(const mpv_node &list, const MediaTracks &selection)
{
    MediaTracks tracks;
    tracks.currentVideo = selection.currentVideo;
    tracks.currentAudio = selection.currentAudio;
    tracks.currentSubtitle = selection.currentSubtitle;
    if (list.format != MPV_FORMAT_NODE_ARRAY)
        return tracks;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node &n = list.u.list->values[i];
        MediaTrack t;
        t.id = QString::number(nodeInt(n, "id"));
        t.title = nodeText(n, "title");
        t.language = nodeText(n, "lang");
        t.image = nodeFlag(n, "image");
        t.albumArt = nodeFlag(n, "albumart");
        t.width = int(nodeInt(n, "demux-w"));
        t.height = int(nodeInt(n, "demux-h"));
        t.bitrate = nodeInt(n, "demux-bitrate");
        // A missing demux-bitrate reads as 0, so hls-bitrate is tried; with neither, the bitrate
        // stays 0.
        if (t.bitrate <= 0)
            t.bitrate = nodeInt(n, "hls-bitrate");
        t.codec = nodeText(n, "codec");
        t.channels = nodeText(n, "demux-channels");
        t.selected = nodeFlag(n, "selected");
        // An entry of another type lands in no list.
        const QString type = nodeText(n, "type");
        if (type == QLatin1String("video"))
            tracks.video << t;
        else if (type == QLatin1String("audio"))
            tracks.audio << t;
        else if (type == QLatin1String("sub"))
            tracks.subtitle << t;
    }
    return tracks;
}

} // namespace telvora
