#pragma once
// Film and series data is stored per active catalogue key, read at each call.

#include "sources/playlist_registry.h"

#include <QString>

#include <optional>

namespace telvora {

// prefix + the active catalogue key; none when no playlist is active.
inline std::optional<QString> activeKeyed(const QString &prefix)
{
    const std::optional<QString> key = PlaylistRegistry::activeCatalogueKey();
    if (!key)
        return std::nullopt;
    return prefix + *key;
}

} // namespace telvora
