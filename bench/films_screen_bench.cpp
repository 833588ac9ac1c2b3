// The films screen's state over 200,000 stored films in 300 categories: opening it on a cold
// list until the first screen of posters (7 rows of 6) is read, switching the category until
// the new grid's first screen is read, reading one more row of posters as the grid scrolls,
// and the process's memory with the screen open.

#include "fixtures.h"
#include "goals.h"
#include "one_playlist.h"
#include "process_memory.h"

#include "base/preferences.h"
#include "browse/films_screen_state.h"
#include "browse/info_services.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/db_list.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"
#include "library/channels_holder.h"
#include "sources/playlist_registry.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace telvora;

namespace {

constexpr int kFilms = 200'000;
constexpr int kCategories = 300;
constexpr int kGridColumns = 6;
// 42 posters. The column count is a constant here and is not asked of the screen, so it has to be
// kept in step with the grid by hand.
constexpr int kFirstScreen = 7 * kGridColumns;
constexpr double kWideWindow = 1400;

// The stored films and the holders a films screen works on, kept for all benchmarks of this file.
// FilmsHolder is built on the channels holder and the info service, so both are declared before it
// and outlive it.
struct FilmsScreenCatalogue : bench::OnePlaylistStores {
    FilmInfoService info;
    std::unique_ptr<ChannelsHolder> channels;
    std::unique_ptr<FilmsHolder> films;

    FilmsScreenCatalogue()
    {
        std::vector<CatalogueRecord> records;
        records.reserve(kFilms);
        // A fixed seed gives the same names and dates in each run, so results can be compared
        // between runs.
        std::mt19937 random(11);
        for (int i = 0; i < kFilms; ++i) {
            // A whole day out of 3,650, in milliseconds, then turned into microseconds. 200,000
            // films share these days, about 55 to a day, so sorting by date meets many ties.
            const qint64 added = (1'300'000'000'000 + qint64(random() % 3650) * 86'400'000) * 1000;
            // The year in the category name adds no categories: 300 is a multiple of 30, so a
            // genre always gets the same year. Films 31 and 331 both fall into "VOD | Genre 31
            // (1991)", and the total stays at 300.
            records.push_back(std::make_shared<const Film>(
                QString::number(100'000 + i), QStringLiteral("Film %1").arg(random() % 50'000), QStringLiteral("mkv"),
                QStringLiteral("http://img.example.net/p/%1.jpg").arg(i),
                QStringLiteral("VOD | Genre %1 (%2)").arg(i % kCategories).arg(1990 + i % 30), 6.5, added));
        }
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("1")), records);
        // The holders are made after the write, so the first screen opened already finds the films
        // stored.
        channels = std::make_unique<ChannelsHolder>(service, owner);
        films = std::make_unique<FilmsHolder>(*channels, info);
    }
    ~FilmsScreenCatalogue()
    {
        // The films holder goes first because it was built on the channels holder. The list caches
        // are cleared after both, when neither can still be using or refilling them, and before
        // the base class is destroyed.
        films.reset();
        channels.reset();
        catalogueListCaches().clear();
    }

    // As after a memory release with no screen open: the list, its pages and views let go.
    void coldList()
    {
        // Callers destroy their screen before this, since an open screen would keep its list in
        // use. The holder comes first, then the shared lists, then the pages read for them.
        films->onModeChange();
        catalogueListCaches().clear();
        dropCachedCataloguePages();
    }

    // Opens a screen and returns once it shows its list. The screen keeps a plain pointer to the
    // films holder, so it must be destroyed before this catalogue is.
    std::unique_ptr<FilmsScreenState> openScreen()
    {
        auto screen = std::make_unique<FilmsScreenState>();
        screen->setAvailableWidth(kWideWindow);
        screen->setFilms(films.get());
        screen->open();
        // No event loop runs in a benchmark, so results that arrive as events are delivered only
        // by this loop. Each pass handles events for at most about 5 ms and then looks at the
        // panel again.
        while (screen->panel() == CatalogueScreenPanel::loading)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A panel other than the list, such as an error or an empty state, would be quick to reach
        // and give a meaningless time, so the run is aborted.
        if (screen->panel() != CatalogueScreenPanel::layout)
            qFatal("the films screen shows no list");
        // Called by hand, since no window here draws a frame that could report it.
        screen->firstFrame();
        return screen;
    }
};

FilmsScreenCatalogue &catalogue()
{
    static telvora::bench::SharedFixture<FilmsScreenCatalogue> fixture;
    return fixture.get([] { return std::make_unique<FilmsScreenCatalogue>(); });
}

// What the grid's tiles read of a row.
void readPosters(CatalogueListModel *model, int first, int count)
{
    // Stops at the end of the model, so a category with fewer films than the screen has places is
    // read without invalid rows.
    for (int row = first; row < first + count && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        benchmark::DoNotOptimize(model->data(index, CatalogueListModel::NameRole));
        benchmark::DoNotOptimize(model->data(index, CatalogueListModel::ImageRole));
        benchmark::DoNotOptimize(model->data(index, CatalogueListModel::RatingRole));
    }
}

} // namespace

// The timed part goes from a cold list to the data of a full first screen: opening, the count
// line, the counts of up to 20 categories and 42 posters. Dropping the caches and destroying the
// screen are left out.
static void FilmsScreenOpen(benchmark::State &state)
{
    FilmsScreenCatalogue &c = catalogue();
    for (auto _ : state) {
        state.PauseTiming();
        c.coldList();
        state.ResumeTiming();
        std::unique_ptr<FilmsScreenState> screen = c.openScreen();
        benchmark::DoNotOptimize(screen->countLine());
        for (int row = 0; row < screen->categories()->count() && row < 20; ++row)
            benchmark::DoNotOptimize(screen->categories()->data(screen->categories()->index(row), CatalogueCategoryRows::CountRole));
        readPosters(screen->shownItemsModel(), 0, kFirstScreen);
        state.PauseTiming();
        // The screen has to be gone before the next round calls coldList, or the list would still
        // be held and the next opening would not be cold.
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FilmsScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(10);
static telvora::bench::Goal openGoal("FilmsScreenOpen", "<= 150 ms to the first screen of posters");

static void FilmsScreenCategorySwitch(benchmark::State &state)
{
    FilmsScreenCatalogue &c = catalogue();
    std::unique_ptr<FilmsScreenState> screen = c.openScreen();
    int next = 0;
    for (auto _ : state) {
        // No events are processed between the tap and the reads, so the time covers what these
        // calls do themselves. With 300 stored categories, 50 iterations do not come round to the
        // first one again.
        screen->tapCategory(screen->categories()->nameAt(next++ % screen->categories()->count()));
        benchmark::DoNotOptimize(screen->shownCountLine());
        readPosters(screen->shownItemsModel(), 0, kFirstScreen);
    }
}
BENCHMARK(FilmsScreenCategorySwitch)->Unit(benchmark::kMillisecond)->Iterations(50);
static telvora::bench::Goal switchGoal("FilmsScreenCategorySwitch", "<= 50 ms to the new grid's first screen");

static void FilmsScreenScrollRow(benchmark::State &state)
{
    FilmsScreenCatalogue &c = catalogue();
    std::unique_ptr<FilmsScreenState> screen = c.openScreen();
    // All films, so the model is long enough to scroll: 2,000 iterations of 6 posters from row 42
    // end at row 12,042, well short of 200,000, and no row is read twice.
    screen->tapAll();
    CatalogueListModel *model = screen->shownItemsModel();
    int first = kFirstScreen;
    for (auto _ : state) {
        // One more row of posters comes into view.
        readPosters(model, first, kGridColumns);
        first += kGridColumns;
        // Goes back to the top when less than a full row of posters is left, so each iteration
        // reads six.
        if (first + kGridColumns > model->rowCount())
            first = 0;
    }
}
BENCHMARK(FilmsScreenScrollRow)->Unit(benchmark::kMicrosecond)->Iterations(2000);
static telvora::bench::Goal scrollGoal("FilmsScreenScrollRow", "<= 4 ms per row of posters (a quarter of a frame)");

static void FilmsScreenMemory(benchmark::State &state)
{
    FilmsScreenCatalogue &c = catalogue();
    // Lets go of what earlier benchmarks left in the caches, so the figure depends less on which
    // of them ran before.
    c.coldList();
    double resident = 0;
    for (auto _ : state) {
        std::unique_ptr<FilmsScreenState> screen = c.openScreen();
        readPosters(screen->shownItemsModel(), 0, 10 * kFirstScreen);
        // Measured while the screen is still alive and after 420 posters were read; once the
        // screen is reset, its memory would no longer be counted.
        resident = telvora::bench::residentMemoryMb();
        state.PauseTiming();
        screen.reset();
        c.coldList();
        state.ResumeTiming();
    }
    // The whole process's, the catalogue's writing included: an upper bound of the screen's.
    state.counters["resident_MiB"] = resident;
}
BENCHMARK(FilmsScreenMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
static telvora::bench::Goal memoryGoal("FilmsScreenMemory/resident_MiB",
                                       "<= 400 for the process with the screen open and ten screens of posters read");
