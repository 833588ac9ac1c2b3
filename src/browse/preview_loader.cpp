/*
 * Keeps a preview panel's details in step with its item. setItem() sends an item with a new id to
 * scheduleLoad(), which shows a cached answer at once, or clears the panel and starts the timer
 * that runs load(). Overloads for films and series hide how each service is cached and asked.
 */
#include "browse/preview_loader.h"

#include "browse/browse_log.h"
#include "library/catalogue_item_key.h"

namespace telvora {

namespace {

std::optional<FilmInfo> cachedInfo(FilmInfoService &service, const Film &film)
{
    // A hit leaves the cache's order alone.
    return service.cache().find(filmInfoCacheKey(film));
}

std::optional<SeriesInfo> cachedInfo(SeriesInfoService &service, const Series &series)
{
    return service.cache().take(catalogueItemKey(series));
}

QCoro::Task<FilmInfo> fetchInfo(FilmInfoService &service, FilmPtr film)
{
    const QString key = filmInfoCacheKey(*film);
    QCoro::Task<FilmInfo> request = service.filmInfo(film);
    FilmInfo info = co_await request;
    // Stored under the key cachedInfo() looks up, so coming back to this film needs no request.
    service.cache().put(key, info);
    co_return info;
}

QCoro::Task<SeriesInfo> fetchInfo(SeriesInfoService &service, SeriesPtr series)
{
    // The service caches its own answers.
    QCoro::Task<SeriesInfo> request = service.seriesInfo(series);
    co_return co_await request;
}

FilmInfo emptyInfo(const Film &) { return FilmInfo{}; }
SeriesInfo emptyInfo(const Series &) { return SeriesInfo::empty(); }

} // namespace

template <typename T>
void PreviewLoader<T>::setItem(std::shared_ptr<const T> item)
{
    // Another object with the same id replaces the pointer but starts no new load.
    const bool same = m_item && item && m_item->id() == item->id();
    m_item = std::move(item);
    if (!same && m_item)
        scheduleLoad();
}

template <typename T>
void PreviewLoader<T>::scheduleLoad()
{
    // Cancelled before the cache is tried; otherwise a cached item would still be followed by the
    // request of the item before it.
    m_timer.cancel();
    if (std::optional<Info> cached = cachedInfo(*m_service, *m_item)) {
        show(std::move(cached));
        return;
    }
    show(std::nullopt);
    m_timer = appScheduler().schedule(kPreviewDebounce, [this, item = m_item] { load(item); });
}

template <typename T>
QCoro::Task<void> PreviewLoader<T>::load(std::shared_ptr<const T> item)
{
    // This copy of the flag outlives the loader, so it can be read after the wait even when `this`
    // is gone.
    auto alive = m_alive;
    Service &service = *m_service;
    std::optional<Info> info;
    try {
        QCoro::Task<Info> request = fetchInfo(service, item);
        info = co_await request;
    } catch (...) {
        // No text: the request's address carries the password.
        qCDebug(lcBrowse, "the details of an item could not be read; the panel shows none");
        info = emptyInfo(*item);
    }
    // The flag comes first because m_item belongs to the loader. If B was selected while A was
    // loading, A's answer ends here.
    if (!*alive || !m_item || m_item->id() != item->id())
        co_return;
    show(std::move(info));
}

template class PreviewLoader<Film>;
template class PreviewLoader<Series>;

} // namespace telvora
