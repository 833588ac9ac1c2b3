#pragma once
// The details of one film or series (synopsis, cast, seasons, episodes) fetched from the panel
// of the playlist the item comes from when the user looks at it, and the small caches that let
// a panel going back to a recent item show it at once. One service of each kind per run, each
// with its own HTTP client. UI thread only.

#include "base/http_client.h"
#include "catalogue/records.h"
#include "sources/playlist.h"
#include "sources/xtream_client.h"
#include "sources/xtream_details.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <list>
#include <optional>
#include <utility>

namespace telvora {

// Every details request gives up after this long without data: a dead panel ends in the
// failure path, not a spinner for good.
inline constexpr int kInfoReceiveTimeoutMs = 30'000;
inline constexpr qsizetype kFilmInfoCacheLimit = 40;
inline constexpr qsizetype kSeriesInfoCacheLimit = 24;

// The active catalogue key of the moment (else the empty text), ":" and the film's whole id.
QString filmInfoCacheKey(const Film &film);

// The login of the item's playlist: the given source, else the active catalogue key; none for
// no key, for "mix" and for a playlist without stored Xtream credentials.
std::optional<XtreamCredentials> xtreamCredentialsForSource(const std::optional<QString> &sourcePlaylist);

// Film details by filmInfoCacheKey, in insertion order, at most 40 entries. A hit does not move
// an entry; storing a 41st key removes the first inserted. Never cleared: the keys carry the
// active catalogue key.
class FilmInfoCache {
public:
    explicit FilmInfoCache(qsizetype limit = kFilmInfoCacheLimit) : m_limit(limit) {}
    std::optional<FilmInfo> find(const QString &key) const;
    // The entry becomes info (in its place when the key is there); then, past the limit, the
    // oldest entry goes, once.
    void put(const QString &key, FilmInfo info);
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool contains(const QString &key) const { return find(key).has_value(); }

private:
    qsizetype m_limit;
    std::list<std::pair<QString, FilmInfo>> m_entries;
};

// Series details by catalogueItemKey, least recently used first, at most 24 entries.
class SeriesInfoCache {
public:
    explicit SeriesInfoCache(qsizetype limit = kSeriesInfoCacheLimit) : m_limit(limit) {}
    // A hit becomes the most recently used.
    std::optional<SeriesInfo> take(const QString &key);
    // Any entry of the key goes, the new one is the most recently used, then the least recently
    // used go while past the limit.
    void put(const QString &key, SeriesInfo info);
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool contains(const QString &key) const;

private:
    qsizetype m_limit;
    std::list<std::pair<QString, SeriesInfo>> m_entries;
};

class FilmInfoService {
public:
    explicit FilmInfoService(HttpClientOptions options = infoClientOptions());

    static HttpClientOptions infoClientOptions();

    // The empty FilmInfo without a login (no request); otherwise the panel's get_vod_info of the
    // bare id. Keeps nothing; transport and HTTP failures reach the caller.
    QCoro::Task<FilmInfo> filmInfo(FilmPtr film);

    // The preview panels' cache.
    FilmInfoCache &cache() { return m_cache; }
    XtreamClient &client() { return m_client; }

private:
    HttpClient m_http;
    XtreamClient m_client;
    FilmInfoCache m_cache;
};

class SeriesInfoService {
public:
    explicit SeriesInfoService(HttpClientOptions options = FilmInfoService::infoClientOptions());

    // From the cache when there (then the most recently used); the empty SeriesInfo, not cached,
    // without a source or a login; otherwise the panel's answer with every episode stamped with
    // the series' playlist, cached. Failures reach the caller and cache nothing.
    QCoro::Task<SeriesInfo> seriesInfo(SeriesPtr series);

    SeriesInfoCache &cache() { return m_cache; }
    XtreamClient &client() { return m_client; }

private:
    HttpClient m_http;
    XtreamClient m_client;
    SeriesInfoCache m_cache;
};

} // namespace telvora
