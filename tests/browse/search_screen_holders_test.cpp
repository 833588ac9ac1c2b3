#include "browse/search_screen_state.h"
#include "browse/series_holder.h"
#include "browse_fixture.h"
#include "catalogue/reader.h"
#include "base/scheduler.h"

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
        screen.reset();
        series.reset();
        seriesListUsers() = 0;
        stopCatalogueReader();
        setAppScheduler(nullptr);
        BrowseTest::TearDown();
    }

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
    runTask(writeChannelList(QStringLiteral("1"), {news}));
    makeHolder();
    runTask(channels->reloadChannels());
    series = std::make_unique<SeriesHolder>(*channels, seriesInfo);

    screen = std::make_unique<SearchScreenState>();
    screen->setChannelsHolder(channels.get());
    screen->setFilmsHolder(films.get());
    EXPECT_EQ(filmListUsers(), 0) << "not started before all three holders are there";
    screen->setSeriesHolder(series.get());
    EXPECT_EQ(filmListUsers(), 1);
    EXPECT_EQ(seriesListUsers(), 1);

    screen->selectScope(SearchScope::movies);
    EXPECT_TRUE(pumpUntil([&] { return jobs.contains(QStringLiteral("1")); })) << "the film load started";
    screen->selectScope(SearchScope::channels);

    screen->setText(QStringLiteral("news"));
    scheduler.advance(std::chrono::milliseconds(kSearchDebounceMs));
    ASSERT_TRUE(pumpUntil([&] { return screen->rowCount() == 2; }));
    EXPECT_EQ(screen->rowAt(1).value(QStringLiteral("type")), QStringLiteral("channel"));
    ASSERT_TRUE(channels->state().recentUrls->isEmpty());
    screen->open(1, false);
    EXPECT_EQ(*channels->state().recentUrls, QStringList{QStringLiteral("http://s/news")});
}

} // namespace
