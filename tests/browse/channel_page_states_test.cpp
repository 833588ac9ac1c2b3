/*
 * Drives the page states behind the channel screens directly from C++ and checks what they list,
 * how they move between channels and which route they push. The fixture puts one ChannelsHolder
 * over a fixed list of sixteen channels; a test makes its page states, hands them the holder and
 * their arguments, starts them or plays something, then reads back both page and holder. Plays,
 * favourites, the filter and the layout go into that shared holder, so a step on one page can
 * change what another shows, and the order of steps inside a test matters.
 */
#include "base/platform_services.h"
#include "browse/channel_category_page_state.h"
#include "browse/channel_list_page_state.h"
#include "browse/channel_page_states.h"
#include "browse/compact_channel_page_state.h"
#include "browse/live_channel_page_state.h"
#include "browse_fixture.h"
#include "library/usage_store.h"
#include "shell/navigation/app_routes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// The URL is built from the name, so a new name gives a new URL. The tests tell channels apart by
// URL, which is why a channel named "gone" counts as absent from the list even though its category
// exists there.
ChannelPtr channel(const QString &name, std::optional<QString> category)
{
    return std::make_shared<const Channel>(name, QStringLiteral("http://tv.example/") + name, std::nullopt, category);
}

// Twelve Sport channels s00..s11 (the category sorts them by name), two Kids, one without a category, one with an empty one.
CatalogueListPtr<Channel> channelList()
{
    std::vector<ChannelPtr> rows;
    // Names are padded to two digits so that sorting by name keeps the row order: s02 comes before
    // s10, and row 9 here is also the tenth of its category.
    for (int i = 0; i < 12; ++i)
        rows.push_back(channel(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Sport")));
    rows.push_back(channel("k0", QStringLiteral("Kids")));
    rows.push_back(channel("k1", QStringLiteral("Kids")));
    rows.push_back(channel("u0", std::nullopt));
    // The optional holds a value here, an empty string, while the row above holds none. Pages must
    // treat both as having no category to list, yet still tell them apart when switching.
    rows.push_back(channel("e0", QString()));
    return MemoryList<Channel>::create(std::move(rows));
}

// Reads every row in list order, so comparing the result with an expected list checks order and
// length as well as names.
QStringList namesOf(const CatalogueListPtr<Channel> &list)
{
    QStringList names;
    for (const ChannelPtr &row : allRowsOf(*list))
        names.append(row->name());
    return names;
}

class ChannelPagesTest : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        playlists({"1"}, {"1"});
        list = channelList();
        // The cache is filled before the holder is built. The tests store no channels themselves,
        // so these rows are what the holder has to show.
        catalogueListCaches().channels[QStringLiteral("1")] = list;
        channels = std::make_unique<ChannelsHolder>(service, playlistData);
        // Gives the navigator a root route, so that popping a pushed page has something to return
        // to.
        navigator.start(routes::categories);
    }
    void TearDown() override
    {
        // The flags are set through a free function rather than a fixture member, so they must be
        // put back here or a television case could leak into the next test.
        setDeviceFlagsForTests({});
        BrowseTest::TearDown();
    }
    // Takes the row in creation order, whatever order a category shows: 0 to 11 are Sport, 12 and
    // 13 Kids, 14 has no category and 15 an empty one. Inserting a row in the list shifts the
    // numbers used throughout the tests.
    ChannelPtr at(int row) const { return list->at(row); }
    // A live channel page opened on a channel of the holder's list.
    std::unique_ptr<LiveChannelPageState> livePage(const ChannelPtr &current, bool touched = false)
    {
        auto page = std::make_unique<LiveChannelPageState>();
        page->setChannels(channels.get());
        // The route's list is the full list, so a panel of 16 rows means the page fell back to it,
        // while 12 or 2 rows mean it took the channel's category.
        page->setChannelList(QVariant::fromValue(list));
        page->setOpenedByTouch(touched);
        page->setInitialChannel(QVariant::fromValue(current));
        return page;
    }

    CatalogueListPtr<Channel> list;
    Navigator navigator{std::make_shared<AppRouteTable>()};
};

} // namespace

TEST_F(ChannelPagesTest, PlayFlowRecordsAndPushesThePageWithItsRouteKind)
{
    const struct {
        const char *name;
        ChannelPageOrigin origin;
        bool tv;
        QUrl screen;
        RouteKind kind;
    } cases[] = {
        {"list page", ChannelPageOrigin::channelList, false, compactChannelPageScreen(), RouteKind::standard},
        {"list page on a television", ChannelPageOrigin::channelList, true, compactChannelPageScreen(), RouteKind::plain},
        {"category page", ChannelPageOrigin::channelCategory, false, liveChannelPageScreen(), RouteKind::plain},
    };
    // Moves on by one channel per case (rows 3, 4, 5). With the same channel each time, the check
    // of the most recent URL would pass on the record left by the case before.
    int played = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setDeviceFlagsForTests({.isTvDevice = c.tv});
        const ChannelPtr tapped = at(3 + played++);
        Route *route = playChannelFromPage(navigator, *channels, c.origin, tapped, list, 4);
        ASSERT_EQ(navigator.top(), route);
        EXPECT_EQ(route->screen(), c.screen);
        EXPECT_EQ(route->kind(), c.kind);
        EXPECT_EQ(route->arguments().value("channel").value<ChannelPtr>(), tapped);
        EXPECT_EQ(route->arguments().value("channelList").value<CatalogueListPtr<Channel>>(), list);
        // The holder travels as a page property, apart from the arguments, which carry the channel
        // and the list.
        EXPECT_EQ(route->pageProperties().value("channels").value<QObject *>(), channels.get());
        // Only the category origin opens the live page, and only that page gets a tab; for the
        // compact page the argument must be absent, not merely zero.
        const bool live = c.origin == ChannelPageOrigin::channelCategory;
        EXPECT_EQ(route->arguments().contains("tab"), live);
        if (live) {
            EXPECT_EQ(route->arguments().value("tab").toInt(), 4);
            EXPECT_FALSE(route->arguments().value("openedByTouch").toBool());
        }
        EXPECT_EQ(route->homeIndex(), live ? 4 : -1) << "only the live channel page is framed";
        // Recorded before the page shows, not when some store write ends.
        EXPECT_EQ(channels->state().recentUrls->first(), tapped->url());
        // Goes back to the root so that the next case pushes from the same depth.
        navigator.pop();
    }
}

TEST_F(ChannelPagesTest, LiveChannelPageStartsWithTheCurrentChannelSecond)
{
    // Rows are 64 high and the list scrolls so that one row stays above the current one: index 9
    // gives (9 - 1) * 64 = 512. Index 0 would give -64 and is held at 0, as is a channel that
    // isn't found. The last two cases count in the full list, so index 14 gives 13 * 64.
    const struct {
        const char *name;
        ChannelPtr current;
        double offset;
        int panelCount;
    } cases[] = {
        {"10th of its category", at(9), 512, 12},
        {"1st", at(0), 0, 12},
        {"2nd", at(1), 0, 12},
        {"not in the list", channel("gone", QStringLiteral("Sport")), 0, 12},
        {"without a category: the route's list", at(14), 13 * 64, 16},
        {"an empty category is none too", at(15), 14 * 64, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto page = livePage(c.current);
        EXPECT_DOUBLE_EQ(page->initialOffset(), c.offset);
        EXPECT_EQ(page->panelCount(), c.panelCount);
        EXPECT_EQ(page->currentUrl(), c.current->url());
    }

    // QML may give the channel before the holder and the list.
    LiveChannelPageState late;
    // Nothing can be worked out from the channel alone, so the panel and offset have to be
    // computed again as the list and the holder arrive. The result must equal the tenth-channel
    // case above.
    late.setInitialChannel(QVariant::fromValue(at(9)));
    late.setChannelList(QVariant::fromValue(list));
    late.setChannels(channels.get());
    EXPECT_EQ(late.panelCount(), 12);
    EXPECT_DOUBLE_EQ(late.initialOffset(), 512);
}

TEST_F(ChannelPagesTest, SwitchingKeepsThePositionWithinACategoryAndRepositionsAcrossOnes)
{
    auto page = livePage(at(9));
    // The epoch is a counter that tells the view to apply the initial offset again. Comparing with
    // its value at the start keeps the test independent of how often setup raised it.
    const int epoch = page->positionEpoch();
    CatalogueListModel *sportModel = page->panelChannels();

    page->tapRow(4);
    EXPECT_EQ(page->positionEpoch(), epoch) << "the same category keeps its scroll position";
    EXPECT_EQ(channels->state().recentUrls->first(), page->currentUrl());

    page->switchTo(at(13));
    EXPECT_EQ(page->positionEpoch(), epoch + 1);
    EXPECT_EQ(namesOf(page->panelList()), (QStringList{"k1", "k0"})) << "the played channel ranks first";
    EXPECT_NE(page->panelChannels(), sportModel);
    EXPECT_DOUBLE_EQ(page->initialOffset(), 0);

    page->switchTo(at(14));
    EXPECT_EQ(page->positionEpoch(), epoch + 2);
    EXPECT_EQ(page->panelCount(), 16) << "no category: the route's list";
    // Both channels show the same 16 rows, so comparing panel contents would miss this switch; the
    // category values themselves have to be compared.
    page->switchTo(at(15));
    EXPECT_EQ(page->positionEpoch(), epoch + 3) << "missing and empty categories differ";
}

TEST_F(ChannelPagesTest, LiveChannelPageWidthsAndFullScreenAfterATouch)
{
    auto touched = livePage(at(0), true);
    auto clicked = livePage(at(0), false);
    touched->start();
    clicked->start();
    EXPECT_TRUE(touched->fullscreenRequest()->pending());
    EXPECT_FALSE(clicked->fullscreenRequest()->pending());

    // The panel stays between 220 and 340 and the player takes the rest, up to 1000: 600 - 220 =
    // 380 and 1000 - 280 = 720, but 1500 - 340 = 1160 is cut to 1000.
    const struct {
        double width;
        double panel;
        double player;
    } cases[] = {{600, 220, 380}, {1000, 280, 720}, {1500, 340, 1000}, {2400, 340, 1000}};
    for (const auto &c : cases) {
        clicked->setAvailableWidth(c.width);
        EXPECT_DOUBLE_EQ(clicked->panelWidth(), c.panel) << c.width;
        EXPECT_DOUBLE_EQ(clicked->playerContentWidth(), c.player) << c.width;
    }
}

TEST_F(ChannelPagesTest, ChannelListPageFollowsItsArgumentAndTheChips)
{
    ChannelListPageState page;
    page.setChannels(channels.get());
    page.setCategory(QStringLiteral("Kids"));
    page.start();
    EXPECT_EQ(page.filter(), QStringLiteral("Kids"));
    // Starting the page with a category counts as one use of it, stored under the playlist's id.
    EXPECT_EQ(UsageStore::liveCategoryUsage(QStringLiteral("1"))->count(QStringLiteral("Kids")), 1u);
    EXPECT_EQ(namesOf(page.channelList()), (QStringList{"k0", "k1"}));
    EXPECT_TRUE(page.chipsShown());
    // Kids and Sport only: the channels with a missing or an empty category add no chip.
    EXPECT_EQ(page.chips().size(), 2);

    EXPECT_EQ(page.title("en"), QStringLiteral("Kids"));
    // The title names what the chips show.
    page.chooseChip(QStringLiteral("Sport"));
    EXPECT_EQ(page.title("en"), QStringLiteral("Sport"));
    EXPECT_EQ(page.channelCount(), 12);
    // An empty chip value means no filter, so the two channels without a usable category come
    // back: 12 + 2 + 2 = 16.
    page.chooseChip(QString());
    EXPECT_EQ(page.filter(), QString());
    EXPECT_EQ(page.channelCount(), 16) << "every visible channel";
    EXPECT_EQ(page.title("en"), QStringLiteral("16 channels"));

    // Favourites: no chips, the filter stays, and the layout choice is the holder's.
    channels->toggleFavoriteChannel(*at(5));
    // Sets a filter on the holder first, so that the check below can show that starting the
    // favourites page leaves it alone.
    channels->selectCategory(QStringLiteral("Sport"));
    ChannelListPageState favorites;
    favorites.setChannels(channels.get());
    favorites.setFavorites(true);
    favorites.start();
    EXPECT_FALSE(favorites.chipsShown());
    EXPECT_TRUE(favorites.chips().isEmpty());
    EXPECT_EQ(channels->state().selectedCategory, QStringLiteral("Sport"));
    EXPECT_EQ(namesOf(favorites.channelList()), QStringList{"s05"});
    EXPECT_EQ(favorites.title("fr"), QStringLiteral("Favoris"));
    // The earlier page is still alive and shares the holder, so a layout chosen on the favourites
    // page must show here too.
    EXPECT_TRUE(page.gridView());
    favorites.setGridLayout(false);
    EXPECT_FALSE(page.gridView());

    ChannelListPageState all;
    all.setChannels(channels.get());
    all.start();
    EXPECT_EQ(channels->state().selectedCategory, std::nullopt) << "opening all clears the filter";
    EXPECT_EQ(all.title("fr"), QStringLiteral("16 chaînes"));
    // Has no holder and is never started: the title comes from the recents flag alone.
    ChannelListPageState recents;
    recents.setRecents(true);
    EXPECT_EQ(recents.title("en"), QStringLiteral("Recently watched"));

    all.play(2, &navigator);
    EXPECT_EQ(navigator.top()->screen(), compactChannelPageScreen());
}

TEST_F(ChannelPagesTest, CategoryPageListsItsCategoryEvenWhenHidden)
{
    saveControlledCategories(CatalogueKind::live, QStringLiteral("1"), OrderedTextSet::fromList({"Kids"}));
    channels->refreshControlledCategories();
    ChannelCategoryPageState page;
    page.setChannels(channels.get());
    page.setCategory(QStringLiteral("Kids"));
    page.setTab(4);
    EXPECT_EQ(namesOf(page.channelList()), (QStringList{"k0", "k1"}));
    CatalogueListModel *model = page.channelModel();
    // Watches from after the setup, so only signals caused by the layout change are counted.
    QSignalSpy lists(&page, &ChannelCategoryPageState::listChanged);
    channels->setGridLayout(false);
    EXPECT_EQ(lists.count(), 0) << "no browse field changed";
    page.play(1, &navigator);
    EXPECT_EQ(navigator.top()->arguments().value("tab").toInt(), 4);
    EXPECT_EQ(navigator.top()->screen(), liveChannelPageScreen());
    // A model taken before playing is out of date afterwards, so callers have to ask the page for
    // it again.
    EXPECT_NE(page.channelModel(), model) << "playing ranked the category again";
    EXPECT_EQ(namesOf(page.channelList()), (QStringList{"k1", "k0"}));
}

TEST_F(ChannelPagesTest, ZappingWithinACategoryFollowsTheRowsAsShown)
{
    auto page = livePage(at(2));
    const CatalogueListPtr<Channel> shown = page->panelList();
    CatalogueListModel *model = page->panelChannels();
    page->tapRow(4);
    for (int next = 5; next < 8; ++next) {
        // Steps from the page's own index, as a next button would. If a play moved its channel to
        // the front of the panel, index + 1 would lead to the wrong row from the second step on.
        page->switchToRow(page->currentIndex() + 1);
        EXPECT_EQ(page->currentUrl(), shown->at(next)->url()) << "each play stays where it was listed";
    }
    EXPECT_EQ(page->panelList(), shown);
    EXPECT_EQ(page->panelChannels(), model);
}

// The star of both channel pages' players marks and toggles the channel playing, and follows a
// change made elsewhere and a switch to another channel.
TEST_F(ChannelPagesTest, ThePlayerStarTogglesTheChannelPlaying)
{
    auto live = livePage(at(1));
    CompactChannelPageState compact;
    compact.setChannels(channels.get());
    compact.setChannelList(QVariant::fromValue(list));
    compact.setInitialChannel(QVariant::fromValue(at(2)));
    for (PlayingChannelState *page : std::initializer_list<PlayingChannelState *>{live.get(), &compact}) {
        SCOPED_TRACE(page->metaObject()->className());
        QSignalSpy marks(page, &PlayingChannelState::favoriteMarkChanged);
        EXPECT_FALSE(page->currentIsFavorite());
        page->toggleCurrentFavorite();
        EXPECT_TRUE(page->currentIsFavorite());
        EXPECT_TRUE(channels->state().favouriteUrls->contains(page->currentUrl()));
        EXPECT_FALSE(marks.isEmpty()) << "the star's binding is told";

        page->switchTo(at(5));
        EXPECT_FALSE(page->currentIsFavorite()) << "the mark is the playing channel's";
        marks.clear();
        channels->toggleFavoriteChannel(*at(5));
        EXPECT_TRUE(page->currentIsFavorite());
        EXPECT_FALSE(marks.isEmpty());
        // Also clears s05 for the next page in the loop, which shares the holder and expects it
        // unmarked after its own switch.
        page->toggleCurrentFavorite();
        EXPECT_FALSE(page->currentIsFavorite());
    }
    EXPECT_EQ(channels->state().favouriteUrls->size(), 2) << "each page's first channel stays a favourite";
}

// The compact page zaps through the list it was opened from; its player's full-screen panel
// lists the playing channel's category, and the list itself for a channel without one.
TEST_F(ChannelPagesTest, CompactPagePanelListsTheCategoryOfTheChannelPlaying)
{
    // Opened from the favourites: a Kids and a Sport channel.
    const CatalogueListPtr<Channel> opened = MemoryList<Channel>::create({at(12), at(3), at(14)});
    CompactChannelPageState page;
    page.setChannels(channels.get());
    page.setChannelList(QVariant::fromValue(opened));
    page.setInitialChannel(QVariant::fromValue(at(3)));
    EXPECT_EQ(page.currentIndex(), 1);
    ASSERT_NE(page.panelChannels(), nullptr);
    EXPECT_EQ(page.panelChannels()->rowCount(), 12);
    // Compares with the holder's own ranking rather than with fixed names, so the test holds
    // whatever order the category is in.
    EXPECT_EQ(namesOf(page.panelList()), namesOf(channels->state().channelsOfCategory(QStringLiteral("Sport"))));
    EXPECT_EQ(page.panelCurrentIndex(), int(namesOf(page.panelList()).indexOf("s03")));

    // The row is looked up by name because playing can rank the category again. Panel rows and
    // rows of the opened list are separate numberings, each with its own switch method.
    page.switchToPanelRow(int(namesOf(page.panelList()).indexOf("s07")));
    EXPECT_EQ(page.currentUrl(), at(7)->url());
    EXPECT_EQ(page.currentIndex(), -1) << "not in the list it was opened from";
    // Row 0 is k0 of the opened list, not the first Sport row of the panel, and it works although
    // the current index was -1.
    page.switchToRow(0);
    EXPECT_EQ(page.currentUrl(), at(12)->url());
    EXPECT_EQ(namesOf(page.panelList()), (QStringList{"k0", "k1"}));
    page.switchToRow(2);
    EXPECT_EQ(namesOf(page.panelList()), (QStringList{"k0", "s03", "u0"})) << "no category: the list it was opened from";
    EXPECT_EQ(page.panelCurrentIndex(), 2);
}
