// A series' page over a season of 1,000 episodes in an offscreen 1280 × 720 window, its details
// already previewed (in the series information cache, as after the preview panel): the time from
// creating the page to the first frame that shows the season's rows, and how many rows were made.

#include "fixtures.h"
#include "frame_timing.h"
#include "goals.h"
#include "one_playlist.h"

#include "browse/info_services.h"
#include "browse/series_holder.h"
#include "library/catalogue_item_key.h"
#include "library/channels_holder.h"
#include "shell/app.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace telvora;

namespace {

constexpr int kEpisodes = 1'000;

// The stores come from the base, and the holders are built on them. The season lies in the cache
// of info, the service that series is given.
struct LongSeason : bench::OnePlaylistStores {
    SeriesInfoService info;
    std::unique_ptr<ChannelsHolder> channels;
    std::unique_ptr<SeriesHolder> series;
    // The same object gives the cache key and the route's argument, so the page asks for the
    // series whose details were stored.
    SeriesPtr shown = std::make_shared<const Series>(QStringLiteral("42"), QStringLiteral("A long series"));

    LongSeason()
    {
        std::vector<SeriesEpisode> episodes;
        // Counts from 1, so episode 1 has id 10001 and the last one, 1,000, has id 11000.
        for (int i = 1; i <= kEpisodes; ++i) {
            SeriesEpisode e;
            e.id = QString::number(10'000 + i);
            e.sourcePlaylist = QStringLiteral("1");
            e.season = 1;
            e.episodeNum = i;
            e.title = QStringLiteral("Episode title number %1").arg(i);
            e.duration = std::chrono::seconds(2400);
            episodes.push_back(std::move(e));
        }
        SeriesInfoDetails details;
        details.plot = QStringLiteral("A season of a thousand episodes.");
        // Stored before the holders exist, under the key made from shown. A different key would
        // leave the page without its prepared season.
        info.cache().put(catalogueItemKey(*shown), SeriesInfo(details, std::move(episodes)));
        channels = std::make_unique<ChannelsHolder>(service, owner);
        series = std::make_unique<SeriesHolder>(*channels, info);
    }
    // series was built on channels, so it goes first. Both go while info and the base's service
    // and owner are still alive.
    ~LongSeason()
    {
        series.reset();
        channels.reset();
    }
};

LongSeason &season()
{
    static telvora::bench::SharedFixture<LongSeason> fixture;
    return fixture.get([] { return std::make_unique<LongSeason>(); });
}

// Walks the whole tree of visual children and counts names that begin with "episode_". Visibility
// is not checked, so rows made outside the viewport count too, and a matching item's own children
// are still searched.
int madeRows(QQuickItem *item)
{
    int made = item->objectName().startsWith(QLatin1String("episode_")) ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        made += madeRows(child);
    return made;
}

} // namespace

static void SeriesDetailsLongSeasonFirstFrame(benchmark::State &state)
{
    LongSeason &s = season();
    loadAppFonts();
    App app;
    App::install(&app);
    std::vector<double> times;
    int made = 0;
    std::string error;
    for (auto _ : state) {
        // Window, engine, navigator and component are made anew for each iteration and outside the
        // timing, so a page cannot profit from what an earlier engine had loaded.
        state.PauseTiming();
        auto window = std::make_unique<QQuickWindow>();
        window->resize(1280, 720);
        window->show();
        bool swapped = false;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&swapped] { swapped = true; });
        // The empty window draws once beforehand, which keeps the cost of showing it out of the
        // page's figure.
        bench::waitForFrame(window.get(), swapped);
        auto engine = std::make_unique<QQmlEngine>();
        auto navigator = std::make_unique<Navigator>(std::make_shared<AppRouteTable>());
        RouteSpec spec;
        spec.kind = RouteKind::plain;
        spec.arguments = {{QStringLiteral("series"), QVariant::fromValue(s.shown)}};
        // Pushed before the page is created, because the page receives the navigator's top route
        // as an initial property.
        navigator->pushRoute(spec);
        QQmlComponent component(engine.get(), qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("SeriesDetailsPage.qml")));
        QElapsedTimer opening;
        state.ResumeTiming();

        opening.start();
        std::unique_ptr<QObject> page(component.createWithInitialProperties(
            {{QStringLiteral("route"), QVariant::fromValue(navigator->top())},
             {QStringLiteral("navigator"), QVariant::fromValue(navigator.get())},
             {QStringLiteral("seriesHolder"), QVariant::fromValue<QObject *>(s.series.get())}}));
        // The cast gives null both when creation failed and when the root is not an item.
        auto *item = qobject_cast<QQuickItem *>(page.get());
        if (!item) {
            error = component.errorString().toStdString();
            state.SkipWithError(error.c_str());
            break;
        }
        // Without a visual parent the page would not be drawn, and nothing else gives it a size
        // here.
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        // The first frame that shows the season: the details are in and the first row is made.
        bool shownSeason = false;
        // The rows are counted after each frame, because the first frames may come before the list
        // has made any. The wait ends after 50 frames or when no frame arrives.
        for (int frame = 0; frame < 50 && !shownSeason; ++frame) {
            if (!bench::waitForFrame(window.get(), swapped))
                break;
            shownSeason = madeRows(item) > 0;
        }
        // Taken from a separate timer, so it spans creation, sizing and every frame up to the one
        // that showed rows.
        times.push_back(double(opening.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        if (!shownSeason) {
            state.SkipWithError("the season's rows were not shown");
            break;
        }
        // Counted while the page still exists. The counter reports the last iteration's number.
        made = madeRows(item);
        // The page goes before the navigator and engine it uses, and before the window whose
        // content item is its visual parent. That parent does not own it; the pointer does.
        page.reset();
        navigator.reset();
        engine.reset();
        window.reset();
        state.ResumeTiming();
    }
    // Uninstalled before the local app goes out of scope.
    App::install(nullptr);
    // The fraction 0.5 gives the median and 1.0 the slowest iteration.
    state.counters["first_frame_ms_median"] = bench::percentile(times, 0.5);
    state.counters["first_frame_ms_max"] = bench::percentile(times, 1.0);
    state.counters["rows_made"] = made;
    state.counters["episodes"] = kEpisodes;
}
// A fixed count, since every iteration builds a whole window and engine.
BENCHMARK(SeriesDetailsLongSeasonFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
static telvora::bench::Goal firstFrameGoal("SeriesDetailsLongSeasonFirstFrame/first_frame_ms_median",
                                           "<= 100 ms to the season's first frame (1,000 episodes)");
static telvora::bench::Goal madeGoal("SeriesDetailsLongSeasonFirstFrame/rows_made",
                                     "reported: only the rows near the viewport are made");
