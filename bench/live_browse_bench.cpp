// The live screens' questions over a 100,000-channel catalogue read from the database: the first
// build of the home screen (counts, favourites, recents, ordered categories, the first rows of
// "All channels") on a freshly opened list, and a switch to another category. Three hundred
// categories, two of them adult and one controlled; a few hundred channels used.

#include "fixtures.h"
#include "goals.h"

#include "base/clock.h"
#include "browse/live_browse.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace telvora;

namespace {

constexpr int kChannels = 100'000;
constexpr int kCategories = 300;
constexpr int kShownRows = 20;

// Channels, category usage, the custom order and the controlled set refer to a category through
// this function, so they agree on its name. The result depends on the index alone, and 7 and 8
// give the adult names.
QString categoryName(int i)
{
    if (i == 7)
        return QStringLiteral("XXX Adult");
    // The adult mark comes after the "FR| " prefix that the plain names share, while index 7 has
    // its mark at the very start.
    if (i == 8)
        return QStringLiteral("FR| 18+ Films");
    return QStringLiteral("FR| Category %1").arg(i);
}

// Favourites, recents and usage refer to a channel by this address, so they must build it here,
// just as the stored rows do.
QString channelUrl(int i)
{
    return QStringLiteral("http://live.example.net/u/p/%1.ts").arg(i);
}

struct LiveCatalogue {
    QTemporaryDir dir;
    UsageMapPtr itemUsage;
    UsageMapPtr categoryUsage;
    std::shared_ptr<const OrderedTextSet> favourites;
    KeyListPtr recents;

    LiveCatalogue()
    {
        openCatalogueDatabase(dir.filePath(QStringLiteral("catalogue")));
        std::vector<ChannelPtr> channels;
        channels.reserve(kChannels);
        // Channel i goes to category i % 300, so a category gets about 333 channels spread over
        // the whole table. The multiples of 997 (0, 997 and so on to 99,700, 101 channels) have no
        // category.
        for (int i = 0; i < kChannels; ++i)
            channels.push_back(std::make_shared<const Channel>(
                QStringLiteral("FR| Channel %1 HD").arg(i), channelUrl(i),
                QStringLiteral("http://img.example.net/l/%1.png").arg(i),
                i % 997 == 0 ? std::nullopt : std::optional<QString>(categoryName(i % kCategories))));
        writeCatalogueItems(CatalogueTarget::forChannels(QStringLiteral("1")), catalogueRecords(channels));

        const qint64 now = appClock().nowMicros();
        auto items = std::make_shared<UsageMap>();
        // 399 * 211 = 84,189 stays below 100,000, so the 400 addresses differ and emplace drops
        // none. The first value cycles through 1 to 9, and each entry is one hour (3,600,000,000
        // microseconds) older than the one before.
        for (int i = 0; i < 400; ++i)
            items->emplace(channelUrl(i * 211 % kChannels), UsageEntry(1 + i % 9, now - qint64(i) * 3'600'000'000));
        itemUsage = items;
        auto categories = std::make_shared<UsageMap>();
        // 39 * 7 = 273 stays below 300, so these are forty different categories, with the adult
        // one at index 7 among them.
        for (int i = 0; i < 40; ++i)
            categories->emplace(categoryName(i * 7 % kCategories), UsageEntry(1 + i % 5, now));
        categoryUsage = categories;
        QStringList favouriteUrls;
        QStringList recentUrls;
        // The strides keep both lists free of repeats: 49 * 1931 = 94,619 and 19 * 4099 = 77,881
        // never wrap around 100,000.
        for (int i = 0; i < 50; ++i)
            favouriteUrls.append(channelUrl(i * 1931 % kChannels));
        for (int i = 0; i < 20; ++i)
            recentUrls.append(channelUrl(i * 4099 % kChannels));
        favourites = std::make_shared<const OrderedTextSet>(OrderedTextSet::fromList(favouriteUrls));
        recents = std::make_shared<const QStringList>(recentUrls);
    }
    // The store is let go before the members are destroyed, as dir then removes the folder that
    // holds the database.
    ~LiveCatalogue() { catalogueStore().reset(); }

    // A state over a freshly opened list: nothing remembered from an earlier run.
    ChannelsState freshState() const
    {
        // The active key, the active ids and the opened list must all use "1", the key the
        // constructor wrote the channels under.
        return ChannelsState::initial().copyWith({
            .activeKey = QStringLiteral("1"),
            .activeIds = QStringList{QStringLiteral("1")},
            .categoryOrder = std::make_shared<const QStringList>(QStringList{categoryName(3), categoryName(1)}),
            .categoryUsage = categoryUsage,
            .itemUsage = itemUsage,
            .channels = openCatalogueList(channelTableSpec(), QStringLiteral("1")),
            .controlledCategories =
                std::make_shared<const OrderedTextSet>(OrderedTextSet::fromList({categoryName(11)})),
            .favouriteUrls = favourites,
            .recentUrls = recents,
        });
    }
};

LiveCatalogue &catalogue()
{
    static telvora::bench::SharedFixture<LiveCatalogue> fixture;
    return fixture.get([] { return std::make_unique<LiveCatalogue>(); });
}

void readFirstRows(const CatalogueListPtr<Channel> &list)
{
    // The bound is the smaller of 20 and the list's length, so a short list is read whole and an
    // empty one not at all. DoNotOptimize keeps the compiler from dropping reads whose results go
    // unused.
    for (qsizetype i = 0; i < std::min<qsizetype>(kShownRows, list->length()); ++i)
        benchmark::DoNotOptimize(list->at(i));
}

} // namespace

static void LiveHomeFirstBuild(benchmark::State &state)
{
    // Fetched before the loop, so that filling 100,000 rows on first use is not timed.
    LiveCatalogue &c = catalogue();
    for (auto _ : state) {
        state.PauseTiming();
        // Opening the list falls in the pause: only the questions asked of it count.
        const ChannelsState s = c.freshState();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.visibleChannelCount());
        benchmark::DoNotOptimize(s.favoriteChannels()->length());
        benchmark::DoNotOptimize(s.recentChannels()->length());
        const KeyListPtr categories = s.orderedCategories();
        for (qsizetype i = 0; i < std::min<qsizetype>(kShownRows, categories->size()); ++i)
            benchmark::DoNotOptimize(s.categoryItemCount(categories->at(i)));
        readFirstRows(channelsOfSelection(s, LiveBrowseSelection::all()));
    }
}
BENCHMARK(LiveHomeFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(20);
static telvora::bench::Goal firstBuildGoal("LiveHomeFirstBuild", "<= 100 ms (within the first frame's budget)");

static void LiveCategorySwitch(benchmark::State &state)
{
    LiveCatalogue &c = catalogue();
    // One state serves all the iterations, unlike the first build: a switch happens on a list
    // already in use.
    const ChannelsState s = c.freshState();
    const KeyListPtr categories = s.orderedCategories();
    int n = 0;
    for (auto _ : state) {
        // Steps of 37 land far apart in the order. With 300 names the indexes run 0, 37, 74 up to
        // 296, then 333 % 300 = 33, without a repeat in 100 iterations. The list must not be
        // empty, as its size is the divisor.
        const QString &category = categories->at(n++ * 37 % categories->size());
        readFirstRows(channelsOfSelection(s, LiveBrowseSelection::ofCategory(category)));
    }
}
BENCHMARK(LiveCategorySwitch)->Unit(benchmark::kMillisecond)->Iterations(100);
static telvora::bench::Goal switchGoal("LiveCategorySwitch", "<= 16 ms (one frame)");
