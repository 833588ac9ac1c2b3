#pragma once
// The stream addresses of films and episodes, built from the login of the item's own playlist.
// They carry the user's password: never log, trace or show one.

#include "catalogue/records.h"
#include "sources/xtream_details.h"

#include <QString>

#include <optional>

namespace telvora {

// "<server>/movie/<user>/<password>/<bare id>.<extension>" with the login of the film's source
// playlist (else the active key's); none without a login.
std::optional<QString> filmPlayUrl(const Film &film);

// "<server>/series/<user>/<password>/<episode id>.<extension>" with the login of the episode's
// own source playlist; none without one.
std::optional<QString> episodePlayUrl(const SeriesEpisode &episode);

} // namespace telvora
