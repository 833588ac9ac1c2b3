#pragma once
// A stand-in for the owner of what the library keeps per playlist: records what the removal
// told it to forget.

#include "sources/playlist_registry.h"

#include <QStringList>

namespace telvora::test {

class RecordingPlaylistData final : public PlaylistDataOwner {
public:
    void forgetPlaylist(const QString &playlistId) override { calls << QStringLiteral("forget ") + playlistId; }
    void forgetLastPlaylist() override { calls << QStringLiteral("last"); }

    QStringList calls;
};

} // namespace telvora::test
