// A poster grid over the 200,000-film catalogue in an offscreen window, scrolled from the top to
// the bottom one viewport at a time: every row is made once as it comes into view and the list
// reads its pages as they are shown. Frame time (from the scroll step to the frame swapped),
// the most pages held at once and the peak memory. TELVORA_BENCH_TRACE=1 prints the median of
// every 200 frames.

#include "film_catalogue.h"
#include "frame_timing.h"
#include "goals.h"
#include "process_memory.h"

#include "catalogue/catalogue_list_model.h"
#include "shell/app.h"
#include "shell/theme.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace telvora;

namespace {

// The alias lets the benchmark reach the grid by property name. The window's height, 800, is also
// the length of one scroll step.
const QByteArray kScene = R"(
import QtQuick
import QtQuick.Window
import Telvora.Shell
Window {
    width: 1400
    height: 800
    visible: true
    color: App.theme.background
    property alias grid: grid
    PosterGrid {
        id: grid
        anchors.fill: parent
    }
}
)";

// What scrolls is the item in the grid's "view" property, not the grid itself; null when either
// property holds no item.
QQuickItem *gridView(QObject *window)
{
    QQuickItem *grid = window->property("grid").value<QQuickItem *>();
    return grid ? grid->property("view").value<QQuickItem *>() : nullptr;
}

} // namespace

static void PosterGridScrollTopToBottom(benchmark::State &state)
{
    bench::FilmCatalogue &films = bench::catalogue();
    loadAppFonts();
    App app;
    App::install(&app);
    double frameMedian = 0, frameP99 = 0, frameMax = 0, peak = 0;
    int frames = 0, mostPages = 0;
    bool complete = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the engine and the scene so that it is destroyed after them: the grid is
        // given only a raw pointer.
        auto model = std::make_unique<CatalogueListModel>(films.list());
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/poster-grid.qml")));
        std::unique_ptr<QObject> object(component.create());
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        if (!window) {
            state.SkipWithError(component.errorString().toStdString().c_str());
            break;
        }
        bool swapped = false;
        // With the window as context the lambda runs in the window's thread, even when the scene
        // graph emits the signal from its render thread, so a plain bool is enough.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
        object->property("grid").value<QQuickItem *>()->setProperty("model", QVariant::fromValue(model.get()));
        // The first frame is waited for here so that the content height can be read below and the
        // cost of opening stays out of the frame times.
        bench::waitForFrame(window, swapped);
        QQuickItem *view = gridView(object.get());
        bench::resetPeakMemory();
        state.ResumeTiming();

        std::vector<double> times;
        const double step = window->height();
        // The furthest contentY. With a content height of 10,000 and a view of 800 it is 9,200:
        // the twelfth step, at 9,600, is held to 9,200 and ends the scroll.
        const double end = view->property("contentHeight").toDouble() - view->height();
        QElapsedTimer frame;
        for (double y = step; complete; y += step) {
            frame.start();
            view->setProperty("contentY", std::min(y, end));
            complete = bench::waitForFrame(window, swapped);
            times.push_back(double(frame.nsecsElapsed()) / 1e6);
            mostPages = std::max(mostPages, cachedCataloguePageCount());
            // Only the latest 200 times are taken, so a slowdown further down the list shows: at
            // 400 frames the median covers frames 201 to 400. The next frame.start() keeps the
            // printing out of the frame times.
            if (qEnvironmentVariableIsSet("TELVORA_BENCH_TRACE") && times.size() % 200 == 0)
                qWarning("frames to %d at %.0f of %.0f: median %.2f ms", int(times.size()), y, end,
                         bench::percentile(std::vector<double>(times.end() - 200, times.end()), 0.5));
            if (y >= end)
                break;
        }

        state.PauseTiming();
        peak = bench::peakMemoryMb();
        frames = int(times.size());
        frameMedian = bench::percentile(times, 0.5);
        frameP99 = bench::percentile(times, 0.99);
        frameMax = bench::percentile(times, 1.0);
        // The window is torn down while the timer is paused, so the benchmark's own time is the
        // scroll alone. The timer has to run again before the loop's end stops it.
        object.reset();
        state.ResumeTiming();
    }
    App::install(nullptr);
    // The table lists a run with an error as failed and leaves out its figures, so the counters
    // set below do not show in that case.
    if (!complete)
        state.SkipWithError("a frame did not come within 5 s");
    state.counters["frame_ms_median"] = frameMedian;
    state.counters["frame_ms_p99"] = frameP99;
    state.counters["frame_ms_max"] = frameMax;
    state.counters["frames"] = frames;
    state.counters["pages_held_most"] = mostPages;
    state.counters["peak_MB"] = peak;
}
// One pass is a whole run; the repetitions main() adds by default supply the three values behind
// min, median and max.
BENCHMARK(PosterGridScrollTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(1);
// The plain name is the key of the run's time; a counter's key is the function name, a slash and
// the counter's name, and must match the one set above or the table shows "-".
static telvora::bench::Goal scrollGoal("PosterGridScrollTopToBottom", "reported: the whole scroll");
static telvora::bench::Goal frameGoal("PosterGridScrollTopToBottom/frame_ms_median", "<= 16.7 ms (60 frames a second)");
static telvora::bench::Goal frameTailGoal("PosterGridScrollTopToBottom/frame_ms_p99", "reported");
static telvora::bench::Goal pagesGoal("PosterGridScrollTopToBottom/pages_held_most", "<= 40 (the page cache's bound)");
static telvora::bench::Goal peakGoal("PosterGridScrollTopToBottom/peak_MB", "reported; the catalogue's rows are never all held");
