/*
 * Finds the login for a film's or series' playlist, asks that panel for the details, and keeps
 * recent answers in small caches. seriesInfo() reads and fills its cache itself, while filmInfo()
 * leaves the film cache to its callers. Both caches are lists searched from the front, where the
 * next entry to be dropped stands.
 */
#include "browse/info_services.h"

#include "catalogue/mix_catalogue.h"
#include "library/catalogue_item_key.h"
#include "sources/playlist_registry.h"

namespace telvora {

QString filmInfoCacheKey(const Film &film)
{
    // The key in front keeps equal ids of two playlists apart. With no active key, a film with id
    // 12 gets ":12".
    return PlaylistRegistry::activeCatalogueKey().value_or(QString()) + QLatin1Char(':') + film.id();
}

std::optional<XtreamCredentials> xtreamCredentialsForSource(const std::optional<QString> &sourcePlaylist)
{
    const std::optional<QString> key = sourcePlaylist ? sourcePlaylist : PlaylistRegistry::activeCatalogueKey();
    // Tested after the fallback, so while the mix is active only an item that names its own source
    // can get a login.
    if (!key || *key == kMixCatalogueKey)
        return std::nullopt;
    return PlaylistRegistry::credentialsOf(*key);
}

std::optional<FilmInfo> FilmInfoCache::find(const QString &key) const
{
    for (const auto &[k, info] : m_entries) {
        if (k == key)
            return info;
    }
    return std::nullopt;
}

void FilmInfoCache::put(const QString &key, FilmInfo info)
{
    for (auto &[k, stored] : m_entries) {
        if (k == key) {
            // Replacing in place keeps the entry's age, so storing a key again does not delay its
            // removal.
            stored = std::move(info);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(info));
    // One removal is enough, as a call adds at most one entry: with a limit of 40, the 41st goes
    // in and the first goes out.
    if (size() > m_limit)
        m_entries.pop_front();
}

std::optional<SeriesInfo> SeriesInfoCache::take(const QString &key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            // Despite the method's name the entry stays in the cache: splice relinks it at the end
            // without copying, and the caller gets a copy.
            m_entries.splice(m_entries.end(), m_entries, it);
            return m_entries.back().second;
        }
    }
    return std::nullopt;
}

void SeriesInfoCache::put(const QString &key, SeriesInfo info)
{
    // Removing first keeps each key unique and puts a renewed entry at the recently used end.
    m_entries.remove_if([&key](const auto &entry) { return entry.first == key; });
    m_entries.emplace_back(key, std::move(info));
    while (size() > m_limit)
        m_entries.pop_front();
}

bool SeriesInfoCache::contains(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

HttpClientOptions FilmInfoService::infoClientOptions()
{
    HttpClientOptions options;
    options.receiveTimeoutMs = kInfoReceiveTimeoutMs;
    return options;
}

// m_http is declared before m_client in the class, so it is already built when m_client receives
// it; keep that order.
FilmInfoService::FilmInfoService(HttpClientOptions options) : m_http(std::move(options)), m_client(m_http) {}

QCoro::Task<FilmInfo> FilmInfoService::filmInfo(FilmPtr film)
{
    const std::optional<XtreamCredentials> credentials = xtreamCredentialsForSource(film->source());
    if (!credentials)
        co_return FilmInfo{};
    QCoro::Task<FilmInfo> request = m_client.filmInfo(*credentials, catalogueItemBareId(film->id()));
    co_return co_await request;
}

SeriesInfoService::SeriesInfoService(HttpClientOptions options) : m_http(std::move(options)), m_client(m_http) {}

QCoro::Task<SeriesInfo> SeriesInfoService::seriesInfo(SeriesPtr series)
{
    const QString key = catalogueItemKey(*series);
    if (std::optional<SeriesInfo> cached = m_cache.take(key))
        co_return *cached;
    // Held in a local so the episodes get the playlist the request was made for, even if the
    // active one changes during the wait. Credentials exist only when source does, so *source
    // below has a value.
    const std::optional<QString> source = series->source() ? series->source() : PlaylistRegistry::activeCatalogueKey();
    const std::optional<XtreamCredentials> credentials = source ? xtreamCredentialsForSource(source) : std::nullopt;
    if (!credentials)
        co_return SeriesInfo::empty();
    QCoro::Task<SeriesInfo> request = m_client.seriesInfo(*credentials, catalogueItemBareId(series->id()));
    const SeriesInfo answer = co_await request;
    SeriesInfo info = answer.withSourcePlaylist(*source);
    m_cache.put(key, info);
    co_return info;
}

} // namespace telvora
