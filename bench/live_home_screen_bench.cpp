// The live home screen in an offscreen 1400 × 800 window over 100,000 stored channels in 300
// categories, through its channels holder: the time from creating the screen to its first frame
// (category pane and counts), the frame after choosing another category (a fresh channel pane
// on the ranked rows of that category), the frames of the channel pane scrolled one viewport at
// a time through "All channels", and the peak memory. Nothing plays: the preview stays closed.

#include "fixtures.h"
#include "frame_timing.h"
#include "goals.h"
#include "one_playlist.h"
#include "process_memory.h"

#include "base/preferences.h"
#include "browse/live_home_screen_state.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"
#include "library/channels_holder.h"
#include "library/parental_holder.h"
#include "shell/app.h"
#include "shell/navigation/app_routes.h"
#include "shell/qml_modules.h"
#include "shell/theme.h"
#include "sources/playlist_registry.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace telvora;

namespace {

constexpr int kChannels = 100'000;
constexpr int kCategories = 300;
constexpr int kSwitches = 30;
constexpr int kScrollSteps = 300;

// The holders are built on the service and owner of the base, which is constructed before them and
// destroyed after them.
struct LiveScreenCatalogue : bench::OnePlaylistStores {
    std::unique_ptr<ChannelsHolder> channels;
    std::unique_ptr<ParentalHolder> parental;

    LiveScreenCatalogue()
    {
        std::vector<ChannelPtr> rows;
        rows.reserve(kChannels);
        // No logos: the rows draw their initials and nothing is fetched.
        for (int i = 0; i < kChannels; ++i)
            rows.push_back(std::make_shared<const Channel>(
                QStringLiteral("FR| Channel %1 HD").arg(i), QStringLiteral("http://live.example.net/u/p/%1.ts").arg(i),
                std::nullopt,
                i % 997 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("FR| Category %1").arg(i % kCategories))));
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("1")), catalogueRecords(rows));
        // The list is put in the cache under the playlist's key before the holder is made. The
        // length check below follows the construction with no turn of the event loop between, so
        // the holder must have the list by then; otherwise the process ends rather than measure an
        // empty screen.
        catalogueListCaches().channels[QStringLiteral("1")] = openCatalogueList(channelTableSpec(), QStringLiteral("1"));
        channels = std::make_unique<ChannelsHolder>(service, owner);
        parental = std::make_unique<ParentalHolder>(nullptr, nullptr, nullptr);
        if (channels->state().channels->length() != kChannels)
            qFatal("the channels holder does not hold the stored channels");
    }
    // The holders are released by hand, since as members they would outlive this body and so the
    // clearing of the caches. The base's stores go last.
    ~LiveScreenCatalogue()
    {
        parental.reset();
        channels.reset();
        catalogueListCaches().clear();
    }
};

LiveScreenCatalogue &catalogue()
{
    static telvora::bench::SharedFixture<LiveScreenCatalogue> fixture;
    return fixture.get([] { return std::make_unique<LiveScreenCatalogue>(); });
}

// Searches depth first, the root itself included, and returns the first item with that object
// name, or null. It follows childItems, the visual tree, which also reaches items whose QObject
// parent lies elsewhere. The root must not be null.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// The screen on its route in a window of its own.
struct OpenScreen {
    // Members are destroyed in reverse order: screen, navigator, engine, window. That is the order
    // of close(), so leaving an iteration early, without close(), still takes the screen down
    // before what it uses.
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<QObject> screen;
    bool swapped = false;

    bool open(LiveScreenCatalogue &c, std::string &error)
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(1400, 800);
        window->show();
        // The window as context makes the handler run on the window's thread even when a render
        // thread emits the signal. It captures this, so the object must stay in place while the
        // window lives.
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [this] { swapped = true; });
        // The empty window's frame is waited for first, so that it is not taken for the screen's
        // frame awaited at the end.
        bench::waitForFrame(window.get(), swapped);
        engine = std::make_unique<QQmlEngine>();
        navigator = std::make_unique<Navigator>(std::make_shared<AppRouteTable>());
        RouteSpec spec;
        spec.name = routes::categories;
        spec.kind = RouteKind::plain;
        navigator->pushRoute(spec);
        QQmlComponent component(engine.get(), qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("LiveHomeScreen.qml")));
        // The properties are handed over at creation, so that the screen's bindings already see
        // them when first evaluated. A component that fails to load gives null here, which the
        // cast below turns into the error return.
        screen.reset(component.createWithInitialProperties(
            {{QStringLiteral("route"), QVariant::fromValue(navigator->top())},
             {QStringLiteral("navigator"), QVariant::fromValue(navigator.get())},
             {QStringLiteral("channels"), QVariant::fromValue(c.channels.get())},
             {QStringLiteral("parental"), QVariant::fromValue(c.parental.get())}}));
        auto *item = qobject_cast<QQuickItem *>(screen.get());
        if (!item) {
            error = component.errorString().toStdString();
            return false;
        }
        // This sets the visual parent only: the unique_ptr still owns the screen. Nothing else
        // sizes the item, so it is given the window's 1400 × 800 by hand.
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        return bench::waitForFrame(window.get(), swapped);
    }
    bool nextFrame() { return bench::waitForFrame(window.get(), swapped); }
    // Valid only after open() has returned true, as it reads the property from the created screen
    // without a check.
    LiveHomeScreenState *state() const { return screen->property("screenState").value<LiveHomeScreenState *>(); }
    void close()
    {
        screen.reset();
        navigator.reset();
        engine.reset();
        window.reset();
    }
};

} // namespace

static void LiveHomeScreenOpen(benchmark::State &state)
{
    LiveScreenCatalogue &c = catalogue();
    loadAppFonts();
    App app;
    App::install(&app);
    std::string error;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        OpenScreen screen;
        QElapsedTimer opening;
        state.ResumeTiming();
        // The clock starts before open(), so the figure includes creating the window, its empty
        // first frame and the QML engine, not just the screen.
        opening.start();
        const bool shown = screen.open(c, error);
        times.push_back(double(opening.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        // The order of the two tests matters: after a failed open() the screen may be null, and
        // state() must not be reached.
        if (!shown || screen.state()->face() != QStringLiteral("browser")) {
            state.SkipWithError(error.empty() ? "the browser face was not shown" : error.c_str());
            break;
        }
        screen.close();
        state.ResumeTiming();
    }
    // The installed pointer refers to the local app, so it is withdrawn before the function
    // returns, also after a break.
    App::install(nullptr);
    state.counters["first_frame_ms_median"] = bench::percentile(times, 0.5);
}
BENCHMARK(LiveHomeScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
static telvora::bench::Goal openGoal("LiveHomeScreenOpen/first_frame_ms_median",
                                     "<= 300 ms (the window shows the screen at once)");

static void LiveHomeScreenFrames(benchmark::State &state)
{
    LiveScreenCatalogue &c = catalogue();
    loadAppFonts();
    App app;
    App::install(&app);
    double switchMedian = 0, switchMax = 0, scrollMedian = 0, scrollP99 = 0, peak = 0;
    bool complete = true;
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        OpenScreen screen;
        // On failure complete stays true, so the check after the loop does not report a second
        // error over this one.
        if (!screen.open(c, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        LiveHomeScreenState *live = screen.state();
        const QStringList categories = *c.channels->state().orderedCategories();
        // Reset once the screen is open, so that the peak reported is that of the switches and the
        // scroll, not of filling the database.
        bench::resetPeakMemory();
        state.ResumeTiming();

        // Another category each time: the new pane's first rows are read from the database.
        std::vector<double> switches;
        QElapsedTimer frame;
        // The first missing frame ends this loop and skips the scroll too, so a stalled window
        // costs one wait instead of hundreds.
        for (int i = 0; i < kSwitches && complete; ++i) {
            frame.start();
            // The indexes run 0, 7, 14 up to 29 * 7 = 203, so with at least 204 names no category
            // is chosen twice.
            live->chooseCategory(categories.at(i * 7 % categories.size()));
            complete = screen.nextFrame();
            switches.push_back(double(frame.nsecsElapsed()) / 1e6);
        }

        // This frame is left out of the switch times. It has to come before the search below,
        // since a choice brings a fresh channel pane and a list found earlier would belong to the
        // old one.
        live->chooseAll();
        complete = complete && screen.nextFrame();
        QQuickItem *list = findItem(qobject_cast<QQuickItem *>(screen.screen.get()), QStringLiteral("channelPaneList"));
        std::vector<double> scrolls;
        // Clearing complete also keeps the scroll loop from using the null list.
        if (!list) {
            complete = false;
            error = "no channel pane";
        }
        // Step 0 is the viewport already drawn. Each step moves by the list's full height: at a
        // height of 700 it would go to 700, 1,400 and so on to 210,000, so every frame needs rows
        // not shown before.
        for (int step = 1; step <= kScrollSteps && complete; ++step) {
            frame.start();
            list->setProperty("contentY", step * list->height());
            complete = screen.nextFrame();
            scrolls.push_back(double(frame.nsecsElapsed()) / 1e6);
        }

        state.PauseTiming();
        // The peak is read before the screen is closed and the percentiles are worked out.
        peak = bench::peakMemoryMb();
        switchMedian = bench::percentile(switches, 0.5);
        switchMax = bench::percentile(switches, 1.0);
        scrollMedian = bench::percentile(scrolls, 0.5);
        scrollP99 = bench::percentile(scrolls, 0.99);
        screen.close();
        // The timer must run again here, because the benchmark loop stops it itself when it ends.
        state.ResumeTiming();
    }
    App::install(nullptr);
    // An empty error means that no step failed with a message of its own, which leaves a frame
    // that did not arrive.
    if (!complete)
        state.SkipWithError(error.empty() ? "a frame did not come within 5 s" : error.c_str());
    state.counters["switch_frame_ms_median"] = switchMedian;
    state.counters["switch_frame_ms_max"] = switchMax;
    state.counters["scroll_frame_ms_median"] = scrollMedian;
    state.counters["scroll_frame_ms_p99"] = scrollP99;
    state.counters["peak_MB"] = peak;
}
// One iteration is enough: the medians and the tail come from the 30 switches and 300 scroll steps
// inside it.
BENCHMARK(LiveHomeScreenFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
static telvora::bench::Goal framesGoal("LiveHomeScreenFrames", "reported: the switches and the scroll");
// The part after the slash is the counter's key as set above, so the two must be renamed together.
static telvora::bench::Goal switchGoal("LiveHomeScreenFrames/switch_frame_ms_median", "<= 33 ms (two frames)");
static telvora::bench::Goal scrollGoal("LiveHomeScreenFrames/scroll_frame_ms_median", "<= 16.7 ms (60 frames a second)");
// Of 300 scroll frames only about three lie above this value.
static telvora::bench::Goal scrollTailGoal("LiveHomeScreenFrames/scroll_frame_ms_p99", "reported");
static telvora::bench::Goal peakGoal("LiveHomeScreenFrames/peak_MB", "reported; the channels' rows are never all held");
