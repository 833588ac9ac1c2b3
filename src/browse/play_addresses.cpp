/*
 * Finds the login by the item's source playlist and lets XtreamClient build the address from it;
 * without a login the answer is nullopt.
 */
#include "browse/play_addresses.h"

#include "browse/info_services.h"
#include "sources/xtream_client.h"

namespace telvora {

std::optional<QString> filmPlayUrl(const Film &film)
{
    const std::optional<XtreamCredentials> login = xtreamCredentialsForSource(film.source());
    if (!login)
        return std::nullopt;
    return XtreamClient::filmStreamUrl(*login, film);
}

std::optional<QString> episodePlayUrl(const SeriesEpisode &episode)
{
    // The episode names its playlist itself, so its series is not needed here.
    const std::optional<XtreamCredentials> login = xtreamCredentialsForSource(episode.sourcePlaylist);
    if (!login)
        return std::nullopt;
    return XtreamClient::episodeStreamUrl(*login, episode.id, episode.extension);
}

} // namespace telvora
