#pragma once
// The details shown by a film or series preview panel: 350 ms after the panel is given another
// item one request starts for it (so a selection travelling over a grid sends one request, for
// the last item); a cached item shows at once. An answer for an item the panel no longer shows
// is dropped, and so is everything once the loader goes. UI thread only.

#include "base/scheduler.h"
#include "browse/info_services.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace telvora {

inline constexpr std::chrono::milliseconds kPreviewDebounce{350};

template <typename T>
struct PreviewKind;

template <>
struct PreviewKind<Film> {
    using Info = FilmInfo;
    using Service = FilmInfoService;
};

template <>
struct PreviewKind<Series> {
    using Info = SeriesInfo;
    using Service = SeriesInfoService;
};

template <typename T>
class PreviewLoader {
public:
    using Info = typename PreviewKind<T>::Info;
    using Service = typename PreviewKind<T>::Service;

    // The service must outlive the loader; onShown runs after every change of shown().
    PreviewLoader(Service &service, std::function<void()> onShown = {})
        : m_service(&service), m_onShown(std::move(onShown))
    {
    }
    ~PreviewLoader()
    {
        m_timer.cancel();
        *m_alive = false;
    }
    PreviewLoader(const PreviewLoader &) = delete;
    PreviewLoader &operator=(const PreviewLoader &) = delete;

    // The first item, and any item with another id, schedules its load.
    void setItem(std::shared_ptr<const T> item);
    const std::shared_ptr<const T> &item() const { return m_item; }
    // None while loading.
    const std::optional<Info> &shown() const { return m_shown; }
    bool isPending() const { return m_timer.isPending(); }

private:
    void scheduleLoad();
    QCoro::Task<void> load(std::shared_ptr<const T> item);
    void show(std::optional<Info> info)
    {
        m_shown = std::move(info);
        if (m_onShown)
            m_onShown();
    }

    Service *m_service;
    std::function<void()> m_onShown;
    std::shared_ptr<const T> m_item;
    std::optional<Info> m_shown;
    ScheduledTask m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

using FilmPreviewLoader = PreviewLoader<Film>;
using SeriesPreviewLoader = PreviewLoader<Series>;

extern template class PreviewLoader<Film>;
extern template class PreviewLoader<Series>;

} // namespace telvora
