/*
 * Runs the search screen over real channel, film and series holders and follows an opened result
 * to its recorded play and its pushed route. The first test gives the screen its holders one at a
 * time, searches, and opens a row with no navigator set. The second calls the opener directly for
 * a table of rows, checking each pushed route, then repeats a channel play through the screen.
 * Time comes from a manual scheduler, so a search runs when a test advances it past the debounce.
 * The open-screen counters and the app scheduler are shared by the process, so the fixture puts
 * them back after each test.
 */
#include "browse/catalogue_navigation.h"
#include "browse/search_result_opener.h"
#include "browse/search_screen_state.h"
#include "browse/series_holder.h"
#include "browse_fixture.h"
#include "catalogue/reader.h"
#include "base/scheduler.h"
#include "library/usage_store.h"
#include "shell/navigation/app_routes.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;
using namespace std::chrono_literals;

namespace {

// The screen over the real holders, as the page gives them.
class SearchScreenHoldersTest : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        setAppScheduler(&scheduler);
    }
    void TearDown() override
    {
        // The screen goes first because it was given pointers to the holders, and the series
        // holder next because it was built on the channels holder. The base fixture is torn down
        // last, after the reader has stopped and the scheduler pointer is cleared.
        screen.reset();
        series.reset();
        // The counter outlives the test, so it is zeroed here in case a failed test left it
        // raised.
        openSeriesScreens() = 0;
        stopCatalogueReader();
        setAppScheduler(nullptr);
        BrowseTest::TearDown();
    }

    // Declared before the screen, so the app scheduler pointer stays valid for as long as a screen
    // can use it.
    ManualScheduler scheduler;
    SeriesInfoService seriesInfo;
    std::unique_ptr<SeriesHolder> series;
    std::unique_ptr<SearchScreenState> screen;
};

TEST_F(SearchScreenHoldersTest, AChannelOpenedFromTheResultsIsRecordedAsPlayedOnTheWideLayout)
{
    playlists({QStringLiteral("1")}, {QStringLiteral("1")});
    login(QStringLiteral("1"));
    const auto news = std::make_shared<const Channel>(QStringLiteral("Evening News HD"), QStringLiteral("http://s/news"),
                                                      std::nullopt, QStringLiteral("News"));
    // The list is written before the holder is made, and the explicit reload below brings it in,
    // so the search has a channel to find.
    runTask(writeChannelList(QStringLiteral("1"), {news}));
    makeHolder();
    runTask(channels->reloadChannels());
    series = std::make_unique<SeriesHolder>(*channels, seriesInfo);

    screen = std::make_unique<SearchScreenState>();
    screen->setChannelsHolder(channels.get());
    screen->setFilmsHolder(films.get());
    EXPECT_EQ(openFilmScreens(), 0) << "not started before all three holders are there";
    // The third holder is what starts the screen: both open-screen counters go from 0 to 1 with
    // this call, whereas two holders left the film counter at 0.
    screen->setSeriesHolder(series.get());
    EXPECT_EQ(openFilmScreens(), 1);
    EXPECT_EQ(openSeriesScreens(), 1);

    // Choosing the movies chip makes the real films holder start a load for playlist 1, seen in
    // the fixture's jobs. The scope then returns to channels, so the rows counted below come from
    // the channel search alone.
    screen->selectScope(SearchScope::movies);
    EXPECT_TRUE(pumpUntil([&] { return jobs.contains(QStringLiteral("1")); })) << "the film load started";
    screen->selectScope(SearchScope::channels);

    screen->setText(QStringLiteral("news"));
    scheduler.advance(std::chrono::milliseconds(kSearchDebounceMs));
    // Two rows are the section header at 0 and the one matching channel at 1, which is why row 1
    // is read and opened next.
    ASSERT_TRUE(pumpUntil([&] { return screen->rowCount() == 2; }));
    EXPECT_EQ(screen->results()->row(1).type, QStringLiteral("channel"));
    ASSERT_TRUE(channels->state().recentUrls->isEmpty());
    // The false argument asks for the wide layout. No opener or navigator was given to this
    // screen, so the recorded URL shows that recording does not depend on a page being pushed.
    screen->open(1, false);
    EXPECT_EQ(*channels->state().recentUrls, QStringList{QStringLiteral("http://s/news")});
}

} // namespace

namespace {

// Reduces a screen URL to its file name, so the table can name pages without their resource path.
QString fileOf(const QUrl &screen)
{
    return screen.fileName();
}

} // namespace

TEST_F(SearchScreenHoldersTest, OpenedResultsArePushedOverTheNavigatorAndAPlayedChannelIsRecordedOnce)
{
    playlists({QStringLiteral("1")}, {QStringLiteral("1")});
    login(QStringLiteral("1"));
    const auto news = std::make_shared<const Channel>(QStringLiteral("Evening News HD"), QStringLiteral("http://s/news"),
                                                      std::nullopt, QStringLiteral("News"));
    runTask(writeChannelList(QStringLiteral("1"), {news}));
    makeHolder();
    runTask(channels->reloadChannels());
    series = std::make_unique<SeriesHolder>(*channels, seriesInfo);

    auto table = std::make_shared<AppRouteTable>();
    // The wide routes are shown inside a home frame, so the table needs one; a placeholder URL is
    // enough because no QML is loaded here.
    table->setHomeFrame(QUrl(QStringLiteral("qrc:/test/Frame.qml")), {});
    Navigator navigator(table);
    // The search route is the bottom of the stack at depth 1, so every opened result must bring
    // the depth to 2.
    navigator.start(routes::search);
    CatalogueNavigation catalogue(channels.get(), films.get(), series.get(), nullptr);
    NavigatorSearchOpener opener(navigator, catalogue);

    const ChannelZapList zap = std::make_shared<const std::vector<ChannelPtr>>(std::vector<ChannelPtr>{news});
    const FilmPtr film = testFilm(QStringLiteral("7"));
    const auto show = std::make_shared<const Series>(QStringLiteral("3"), QStringLiteral("Show"));
    struct Case {
        const char *name;
        SearchRow row;
        bool compact;
        const char *file;
        RouteKind kind;
        // -1: shown alone, else inside the home frame of that tab.
        int homeIndex;
        // The page property that must be present for the page to reach its holder. The loop checks
        // that the name exists, not what it points to.
        const char *holderProperty;
    };
    const std::vector<Case> cases = {
        {"channel, compact", ChannelRow{news, zap}, true, "CompactChannelPage.qml", RouteKind::standard, -1, "channels"},
        {"channel, wide", ChannelRow{news, zap}, false, "LiveChannelPage.qml", RouteKind::plain, 1, "channels"},
        {"film, compact", FilmRow{film}, true, "FilmDetailsPage.qml", RouteKind::standard, -1, "films"},
        {"film, wide", FilmRow{film}, false, "FilmDetailsPage.qml", RouteKind::plain, 1, "films"},
        {"series, wide", SeriesRow{show}, false, "SeriesDetailsPage.qml", RouteKind::plain, 1, "seriesHolder"},
        {"live category, compact", CategoryRow{QStringLiteral("News"), 1, CatalogueKind::live}, true,
         "ChannelListPage.qml", RouteKind::standard, -1, "channels"},
        {"live category, wide", CategoryRow{QStringLiteral("News"), 1, CatalogueKind::live}, false,
         "ChannelCategoryPage.qml", RouteKind::plain, 1, "channels"},
        {"film category, compact", CategoryRow{QStringLiteral("Drama"), 1, CatalogueKind::movies}, true,
         "FilmListPage.qml", RouteKind::standard, -1, "catalogue"},
        {"film category, wide", CategoryRow{QStringLiteral("Drama"), 1, CatalogueKind::movies}, false,
         "FilmCategoryPage.qml", RouteKind::plain, 1, "catalogue"},
        {"series category, wide", CategoryRow{QStringLiteral("Drama"), 1, CatalogueKind::series}, false,
         "SeriesCategoryPage.qml", RouteKind::plain, 1, "catalogue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built by the same function the screen state uses, then handed straight to the opener,
        // which leaves the screen's record step out of this loop.
        const std::optional<SearchOpening> opening = searchOpeningFor(c.row, c.compact);
        ASSERT_TRUE(opening);
        opener.openSearchResult(*opening);
        ASSERT_EQ(navigator.depth(), 2);
        const Route *page = navigator.top();
        EXPECT_EQ(fileOf(page->screen()), QString::fromLatin1(c.file));
        EXPECT_EQ(page->kind(), c.kind);
        EXPECT_EQ(page->homeIndex(), c.homeIndex);
        // A page shown alone has index -1 and no frame; a page in a tab has index 1 and a frame.
        // The comparison checks both directions in one line.
        EXPECT_EQ(page->frame().isEmpty(), c.homeIndex < 0);
        EXPECT_TRUE(page->pageProperties().contains(QString::fromLatin1(c.holderProperty)));
        const QVariantMap args = page->arguments();
        if (std::holds_alternative<ChannelRow>(c.row)) {
            EXPECT_EQ(args.value("channel").value<ChannelPtr>(), news);
            // The row carries a plain vector of channels, but the page receives a catalogue list,
            // so the length and the first entry are checked after that conversion.
            const auto list = args.value("channelList").value<CatalogueListPtr<Channel>>();
            ASSERT_TRUE(list);
            EXPECT_EQ(list->length(), 1);
            EXPECT_EQ(list->at(0), news) << "the zapping list of the results";
            // The tab argument is passed on the wide layout alone, so a compact case must lack it
            // altogether.
            EXPECT_EQ(args.contains("tab"), !c.compact);
        }
        if (const auto *category = std::get_if<CategoryRow>(&c.row)) {
            EXPECT_EQ(args.value("category").toString(), category->name);
            if (c.compact) {
                EXPECT_FALSE(args.value("favorites").toBool());
                EXPECT_FALSE(args.value("recents").toBool());
            } else {
                EXPECT_EQ(args.value("tab").toInt(), 1);
            }
        }
        if (std::holds_alternative<FilmRow>(c.row))
            EXPECT_EQ(args.value("film").value<FilmPtr>(), film);
        // Back to depth 1, or the next case would find three routes on the stack.
        navigator.pop();
    }
    EXPECT_TRUE(channels->state().recentUrls->isEmpty()) << "the opener leaves the record step to the screen";

    // Through the screen: the play is recorded once, whichever layout.
    screen = std::make_unique<SearchScreenState>();
    screen->setNavigator(&navigator);
    screen->setChannelsHolder(channels.get());
    screen->setFilmsHolder(films.get());
    screen->setSeriesHolder(series.get());
    screen->setCatalogue(&catalogue);
    screen->selectScope(SearchScope::channels);
    screen->setText(QStringLiteral("news"));
    scheduler.advance(std::chrono::milliseconds(kSearchDebounceMs));
    ASSERT_TRUE(pumpUntil([&] { return screen->rowCount() == 2; }));
    // Exactly one entry in the recent URLs and a score of 1.0 below show a single record; a second
    // one would raise the usage.
    screen->open(1, false);
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_EQ(fileOf(navigator.top()->screen()), QStringLiteral("LiveChannelPage.qml"));
    EXPECT_EQ(*channels->state().recentUrls, QStringList{QStringLiteral("http://s/news")});
    const UsageMapPtr usage = UsageStore::liveItemUsage(QStringLiteral("1"));
    ASSERT_TRUE(usage->count(QStringLiteral("http://s/news")));
    EXPECT_DOUBLE_EQ(usage->at(QStringLiteral("http://s/news")).score(), 1.0);
    // Empties the stack while the holders named in the route properties still exist; the local
    // catalogue is declared after the navigator and so is destroyed before it.
    navigator.clear();
}
