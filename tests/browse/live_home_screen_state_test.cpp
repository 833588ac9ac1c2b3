/*
 * Drives the live home screen's state object the way its view would: choose a selection, tap or
 * zap to a channel, go back, resize, then check what it exposes. Most tests begin with open(),
 * which stores playlists, fills the list cache, builds a ChannelsHolder and connects the screen
 * state to it. Choices go in through the screen, while changes made elsewhere go in through the
 * holder or the stores, and the screen has to follow both. Signal spies check that it announces
 * what changed and stays quiet otherwise.
 */
#include "browse/live_home_screen_state.h"
#include "browse_fixture.h"
#include "library/recents_favorites.h"
#include "library/usage_store.h"
#include "shell/navigation/app_routes.h"
#include "shell/ui/tap_tracker.h"

#include <QPointingDevice>
#include <QSignalSpy>
#include <QTouchEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Tests build channels afresh with names such as "1:k1". Such an object is not the one in the list
// but has the same URL, and that is what ties it to its row.
ChannelPtr channel(const QString &name, std::optional<QString> category)
{
    return std::make_shared<const Channel>(name, QStringLiteral("http://tv.example/") + name, std::nullopt, category);
}

// Two Sport channels, one Kids channel and one without a category. The prefix makes the URLs of
// each playlist key distinct, so a test can tell from a URL which list it came from.
CatalogueListPtr<Channel> channelList(const QString &prefix)
{
    return MemoryList<Channel>::create({channel(prefix + "s1", QStringLiteral("Sport")),
                                        channel(prefix + "s2", QStringLiteral("Sport")),
                                        channel(prefix + "k1", QStringLiteral("Kids")),
                                        channel(prefix + "u1", std::nullopt)});
}

// The screen keeps working with the holder it was given as a raw pointer. As a member of this
// derived class it is destroyed before the members inherited from the base, the holder among them.
class LiveHomeScreenStateTest : public BrowseTest {
protected:
    // Playlists 1, 2 and 3 stored, the given ones active, each key with its list in memory.
    LiveHomeScreenState &open(const QStringList &active, double width = 900)
    {
        playlists({"1", "2", "3"}, active);
        // The key "mix" stands for several active playlists together; with one active playlist the
        // key is its own id. The lists are in the cache before the holder is created.
        for (const QString key : {"1", "2", "3", "mix"})
            catalogueListCaches().channels[key] = channelList(key + ":");
        channels = std::make_unique<ChannelsHolder>(service, playlistData);
        screen = std::make_unique<LiveHomeScreenState>();
        screen->setChannels(channels.get());
        screen->setAvailableWidth(width);
        return *screen;
    }
    // Looks in the selection's list as it is at the time of the call, not in the panel's list.
    ChannelPtr row(int index) const { return screen->selectionList()->at(index); }
    // Read from the holder at the time of the call, so the lambdas in a case table, which are
    // created before open() runs, still get the key of their own case. It needs a state with an
    // active key.
    QString key() const { return *channels->state().activeKey; }

    std::unique_ptr<LiveHomeScreenState> screen;
};

} // namespace

TEST_F(LiveHomeScreenStateTest, BackStepClearsTheChannelThenTheSelection)
{
    LiveHomeScreenState &s = open({"1"});
    EXPECT_FALSE(s.handleBack()) << "nothing chosen yet";
    s.chooseCategory(QStringLiteral("Sport"));
    s.tapChannelAt(1);
    ASSERT_TRUE(s.hasChannel());

    // One step back clears one level: first the channel, then the selection. The third call has
    // nothing left to clear and returns false, so that the caller can leave the screen.
    EXPECT_TRUE(s.handleEscape());
    EXPECT_FALSE(s.hasChannel());
    EXPECT_TRUE(s.hasSelection());
    EXPECT_TRUE(s.handleEscape());
    EXPECT_FALSE(s.hasSelection());
    EXPECT_FALSE(s.handleEscape());

    s.chooseAll();
    s.tapChannelAt(0);
    // The layout turns compact below 600, so 599 and 600 test both sides of the limit. The choice
    // survives the narrow phase, and going back works again once the width returns.
    s.setAvailableWidth(599);
    EXPECT_EQ(s.face(), QStringLiteral("compact"));
    EXPECT_FALSE(s.handleEscape()) << "never taken on the compact layout";
    EXPECT_TRUE(s.hasChannel()) << "kept for when the window grows back";
    s.setAvailableWidth(600);
    EXPECT_EQ(s.face(), QStringLiteral("browser"));
    EXPECT_TRUE(s.handleEscape());
}

// The selection and the channel must survive changes that only touch order, marks or another
// page's choice, and must go when the list beneath them may be a different one.
TEST_F(LiveHomeScreenStateTest, SelectionDroppedOnKeyIdsOrControlledChangeOnly)
{
    const struct {
        const char *name;
        QStringList active;
        std::function<void()> change;
        bool dropped;
    } cases[] = {
        {"usage refresh", {"1"},
         [this] {
             // Writes to the usage store behind the screen's back; refreshUsage() is what brings
             // the new numbers into the published state.
             recordChannelItemUse(key(), QStringLiteral("http://tv.example/1:k1"));
             recordChannelCategoryUse(key(), QStringLiteral("Kids"), 3);
             screen->refreshUsage();
         },
         false},
        {"another favourite", {"1"},
         [this] { channels->toggleFavoriteChannel(*channel("1:k1", QStringLiteral("Kids"))); },
         false},
        {"a category chosen on the channel list page", {"1"},
         [this] { channels->selectCategory(QStringLiteral("Kids")); }, false},
        {"another playlist key", {"1"},
         [this] {
             PlaylistRegistry::saveActiveIds({"2"});
             channels->loadStoredChannels();
         },
         true},
        {"other active ids under the same key", {"1", "2"},
         [this] {
             // Both pairs of ids share the key "mix", so comparing keys alone would miss this
             // change. The active ids have to be compared as well.
             PlaylistRegistry::saveActiveIds({"1", "3"});
             channels->loadStoredChannels();
         },
         true},
        {"a category put under control", {"1"},
         [this] {
             // Kids is put under control while Sport is selected: the selection is dropped for a
             // change of the controlled set as such, not only when its own category becomes
             // hidden.
             saveControlledCategories(CatalogueKind::live, key(), OrderedTextSet::fromList({"Kids"}));
             channels->refreshControlledCategories();
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        LiveHomeScreenState &s = open(c.active);
        s.chooseCategory(QStringLiteral("Sport"));
        s.tapChannelAt(0);
        // A copy, not a reference, because the comparison after the change needs the old state.
        const ChannelsState before = channels->state();
        c.change();
        // Without this check, the cases that expect the selection to be kept would also pass if
        // the change had never reached the holder.
        ASSERT_FALSE(channels->state() == before) << "the holder published something new";
        EXPECT_EQ(s.hasSelection(), !c.dropped);
        EXPECT_EQ(s.hasChannel(), !c.dropped);
    }
}

TEST_F(LiveHomeScreenStateTest, FacesFollowTheListAndTheWidth)
{
    LiveHomeScreenState &s = open({"1"}, 599);
    EXPECT_EQ(s.face(), QStringLiteral("compact"));
    s.setAvailableWidth(600);
    EXPECT_EQ(s.face(), QStringLiteral("browser"));

    // Every category hidden: still the list, with nothing visible.
    saveControlledCategories(CatalogueKind::live, key(), OrderedTextSet::fromList({"Sport", "Kids"}));
    channels->refreshControlledCategories();
    EXPECT_EQ(s.face(), QStringLiteral("browser"));
    // Only the channel without a category remains, since Sport and Kids are both controlled.
    EXPECT_EQ(s.visibleChannelCount(), 1);
    EXPECT_EQ(s.categories()->count(), 0);

    // Created after the change from compact to browser, so the single signal expected below is the
    // one for browser to empty, with no other face in between.
    QSignalSpy faces(&s, &LiveHomeScreenState::faceChanged);
    // Replaces the list that open() cached for playlist 2; it must be in place before
    // loadStoredChannels() switches to that key.
    catalogueListCaches().channels[QStringLiteral("2")] = emptyCatalogueList<Channel>();
    PlaylistRegistry::saveActiveIds({"2"});
    channels->loadStoredChannels();
    EXPECT_EQ(s.face(), QStringLiteral("empty"));
    EXPECT_EQ(faces.count(), 1);
}

TEST_F(LiveHomeScreenStateTest, PaneCountsAndCategoriesFollowTheHolder)
{
    LiveHomeScreenState &s = open({"1", "2"});
    EXPECT_EQ(s.playlistsLabel(), QStringLiteral("2 playlists"));
    EXPECT_EQ(s.visibleChannelCount(), 4);
    EXPECT_EQ(s.favoriteCount(), 0);
    ASSERT_EQ(s.categories()->count(), 2);
    // Adds the two counts because the order of the categories is not what this test fixes: Sport 2
    // and Kids 1 make 3, and the fourth channel belongs to neither.
    EXPECT_EQ(s.categories()->get(0).value("count").toInt() + s.categories()->get(1).value("count").toInt(), 3);

    // Both changes go through the holder and not the screen, whose counts must follow all the
    // same.
    channels->toggleFavoriteChannel(*channel("mix:k1", QStringLiteral("Kids")));
    channels->recordChannelPlayed(*channel("mix:s2", QStringLiteral("Sport")));
    EXPECT_EQ(s.favoriteCount(), 1);
    EXPECT_EQ(s.recentCount(), 1);
    EXPECT_EQ(s.channelCountText(s.visibleChannelCount(), "fr"), QStringLiteral("4 chaînes"));
    EXPECT_EQ(s.channelCountText(0, "en"), QStringLiteral("0 channels"));
}

// The preview player's star marks and toggles the channel playing, and follows a change made
// elsewhere (another screen's star) and a change of channel.
TEST_F(LiveHomeScreenStateTest, ThePreviewStarTogglesTheChannelPlaying)
{
    LiveHomeScreenState &s = open({"1"});
    QSignalSpy marks(&s, &LiveHomeScreenState::favoriteMarkChanged);
    // With nothing playing there is no channel to mark, so the call has to leave the favourites as
    // they are.
    s.toggleChannelFavorite();
    EXPECT_EQ(s.favoriteCount(), 0) << "no channel, no favourite";
    s.chooseCategory(QStringLiteral("Sport"));
    s.tapChannelAt(1);
    EXPECT_FALSE(s.channelIsFavorite());

    s.toggleChannelFavorite();
    EXPECT_TRUE(s.channelIsFavorite());
    EXPECT_EQ(s.favoriteCount(), 1);
    EXPECT_TRUE(channels->state().favouriteUrls->contains(row(1)->url()));
    s.tapChannelAt(0);
    EXPECT_FALSE(s.channelIsFavorite()) << "the mark is the playing channel's";
    // Drops the signals caused by the screen's own toggle and the change of channel, so that what
    // follows can only come from the toggle made through the holder.
    marks.clear();
    channels->toggleFavoriteChannel(*row(0));
    EXPECT_TRUE(s.channelIsFavorite());
    EXPECT_FALSE(marks.isEmpty()) << "the star's binding is told";

    // Two favourites exist at this point, rows 0 and 1. Row 0 is the one playing, so only its mark
    // goes and the count falls from 2 to 1.
    s.toggleChannelFavorite();
    EXPECT_FALSE(s.channelIsFavorite());
    EXPECT_EQ(s.favoriteCount(), 1) << "the other channel stays";
}

TEST_F(LiveHomeScreenStateTest, PlayingRecordsAtOnceAndATouchAsksForFullScreen)
{
    LiveHomeScreenState &s = open({"1"});
    // The tracker is shared by the process; a recent touch left by another test would turn the
    // first tap into a full-screen request.
    TapTracker::instance().resetForTests();
    s.chooseCategory(QStringLiteral("Kids"));
    EXPECT_EQ(UsageStore::liveCategoryUsage(key())->count(QStringLiteral("Kids")), 1u) << "a chosen category is used";
    s.tapChannelAt(0);
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(channels->state().recentUrls->value(0), QStringLiteral("http://tv.example/1:k1"));
    EXPECT_FALSE(s.fullscreenRequest()->pending()) << "no touch recorded";

    QWindow window;
    QPointingDevice touchScreen(QStringLiteral("touch"), 4713, QInputDevice::DeviceType::TouchScreen,
                                QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    // The tracker has to be registered before the touch is sent, or the event would go unnoticed.
    // The tap that follows comes at once and so counts as opened by touch.
    TapTracker::registerGlobal();
    const QEventPoint point(1, QEventPoint::State::Pressed, QPointF(5, 5), QPointF(5, 5));
    QTouchEvent touch(QEvent::TouchBegin, &touchScreen, Qt::NoModifier, {point});
    QCoreApplication::sendEvent(&window, &touch);
    s.chooseAll();
    s.tapChannelAt(1);
    EXPECT_TRUE(s.fullscreenRequest()->pending());
    // Two different URLs: choosing all channels ranks the list again, and its second row is not
    // the Kids channel played before.
    EXPECT_EQ(channels->state().recentUrls->size(), 2);
    TapTracker::instance().resetForTests();
}

// Scrolling to the end is meant to show a newly opened area. At width 700 a selection alone still
// fits, and the channel area widens the content to 800.
TEST_F(LiveHomeScreenStateTest, ScrollsToTheEndOnlyWhenAnAreaAppears)
{
    LiveHomeScreenState &s = open({"1"}, 700);
    QSignalSpy scrolls(&s, &LiveHomeScreenState::scrollToEndRequested);
    EXPECT_DOUBLE_EQ(s.contentWidth(), 700);
    s.chooseAll();
    EXPECT_EQ(scrolls.count(), 1) << "a selection appeared";
    s.tapChannelAt(0);
    EXPECT_EQ(scrolls.count(), 2) << "a channel appeared";
    EXPECT_DOUBLE_EQ(s.contentWidth(), 800);
    // Replaces the channel, then the selection, then chooses the same category again, and finally
    // steps back until nothing is left. None of these opens a new area, so the count stays at 2.
    s.tapChannelAt(1);
    s.chooseCategory(QStringLiteral("Kids"));
    s.chooseCategory(QStringLiteral("Kids"));
    s.handleBack();
    s.handleBack();
    EXPECT_EQ(scrolls.count(), 2) << "replaced or cleared: no scroll";
    EXPECT_DOUBLE_EQ(s.contentWidth(), 700);
}

TEST_F(LiveHomeScreenStateTest, ZappingMovesTheSelection)
{
    LiveHomeScreenState &s = open({"1"});
    s.chooseCategory(QStringLiteral("Sport"));
    s.tapChannelAt(0);
    // The Kids channel is not in the Sport selection. Zapping to it moves the selection to its
    // category, so that the list shown contains what is playing.
    s.zapTo(channel("1:k1", QStringLiteral("Kids")));
    EXPECT_EQ(s.selectionKind(), QStringLiteral("category"));
    EXPECT_EQ(s.selectionCategory(), QStringLiteral("Kids"));
    EXPECT_EQ(s.currentUrl(), QStringLiteral("http://tv.example/1:k1"));
    s.zapTo(channel("1:u1", std::nullopt));
    EXPECT_EQ(s.selectionKind(), QStringLiteral("all"));
    EXPECT_EQ(channels->state().recentUrls->first(), QStringLiteral("http://tv.example/1:u1"));
}

// The full-screen panel lists the playing channel's category whatever the pane chose (the
// selection's channels for a channel without one), and a row chosen there plays that row.
TEST_F(LiveHomeScreenStateTest, ThePanelListsThePlayingChannelsCategory)
{
    LiveHomeScreenState &s = open({"1"});
    // Asks for the panel's list again on each call, because playing another channel can replace
    // it.
    const auto panelNames = [&] {
        QStringList names;
        for (qsizetype i = 0; i < s.panelList()->length(); ++i)
            names << s.panelList()->at(i)->name();
        return names;
    };
    s.chooseAll();
    EXPECT_EQ(s.panelChannels(), nullptr) << "nothing plays";
    // Taps by channel and not by row number, since the order of the full list depends on usage.
    s.tapChannel(channel("1:s2", QStringLiteral("Sport")));
    ASSERT_NE(s.panelChannels(), nullptr);
    EXPECT_EQ(panelNames(), (QStringList{"1:s1", "1:s2"}));
    EXPECT_EQ(s.panelChannels()->rowCount(), 2);
    EXPECT_EQ(s.panelCurrentIndex(), 1);
    EXPECT_NE(s.panelList(), s.selectionList()) << "the zapping list stays the selection's";
    // There are two positions to keep apart: currentChannelIndex() counts in the selection's list
    // and panelCurrentIndex() in the panel's. Each is valid only for its own list.
    EXPECT_EQ(s.selectionList()->at(s.currentChannelIndex())->url(), s.currentUrl());

    s.zapToPanelRow(0);
    EXPECT_EQ(s.currentUrl(), QStringLiteral("http://tv.example/1:s1"));
    EXPECT_EQ(s.selectionCategory(), QStringLiteral("Sport"));
    // Stops the test before at() if the playing channel is not in the panel's list and the index
    // is negative.
    ASSERT_GE(s.panelCurrentIndex(), 0);
    EXPECT_EQ(s.panelList()->at(s.panelCurrentIndex())->url(), s.currentUrl());

    s.chooseAll();
    s.tapChannel(channel("1:u1", std::nullopt));
    EXPECT_EQ(s.panelList(), s.selectionList()) << "no category: the selection's channels";
    EXPECT_EQ(panelNames().size(), 4);
    // The position is looked up by name because the channels played so far may have changed the
    // ranking when all channels were chosen again.
    EXPECT_EQ(s.panelCurrentIndex(), int(panelNames().indexOf("1:u1")));
    s.zapToPanelRow(int(panelNames().indexOf("1:k1")));
    EXPECT_EQ(s.currentUrl(), QStringLiteral("http://tv.example/1:k1"));
    EXPECT_EQ(panelNames(), (QStringList{"1:k1"}));
    // The panel holds a single Kids row now, so row 5 is past its end; the call must leave the
    // playing channel unchanged.
    s.zapToPanelRow(5);
    EXPECT_EQ(s.currentUrl(), QStringLiteral("http://tv.example/1:k1")) << "no such row";
}

TEST_F(LiveHomeScreenStateTest, TheCurrentMarkMovesWithoutANewModel)
{
    LiveHomeScreenState &s = open({"1"});
    channels->toggleFavoriteChannel(*channel("1:k1", QStringLiteral("Kids")));
    channels->toggleFavoriteChannel(*channel("1:s2", QStringLiteral("Sport")));
    s.chooseFavorites();
    CatalogueListModel *model = s.selectionChannels();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 2);
    // The spies start after the favourites are chosen, so they see only what the two taps cause:
    // one channelChanged for each tap, no new model and no reset. A view bound to the model would
    // otherwise lose its scroll position.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy models(&s, &LiveHomeScreenState::selectionChannelsChanged);
    QSignalSpy marks(&s, &LiveHomeScreenState::channelChanged);
    s.tapChannelAt(0);
    EXPECT_EQ(s.currentUrl(), QStringLiteral("http://tv.example/1:k1"));
    s.tapChannelAt(1);
    EXPECT_EQ(s.currentUrl(), QStringLiteral("http://tv.example/1:s2"));
    EXPECT_EQ(marks.count(), 2);
    // Playing changed the recents and the usage, not the favourites' list.
    EXPECT_EQ(s.recentCount(), 2);
    EXPECT_EQ(s.selectionChannels(), model);
    EXPECT_EQ(models.count(), 0);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(LiveHomeScreenStateTest, PlayingKeepsTheRankedOrderUntilTheUsageRefresh)
{
    LiveHomeScreenState &s = open({"1"});
    s.chooseAll();
    // Holding on to the list and its model lets the checks below compare identity, not just equal
    // contents.
    const CatalogueListPtr<Channel> ranked = s.selectionList();
    CatalogueListModel *model = s.selectionChannels();
    // Stepping through the player's list plays each channel once: a list ranked again by each
    // play would bring the played one to the top and send "next" back to an earlier channel.
    QStringList played;
    // Starts at row 0 and takes three steps to the next index, which covers the four channels and
    // ends at index 3. The URLs heard on the way must match the ranking held from the start.
    s.tapChannelAt(0);
    for (int step = 0; step < 3; ++step) {
        played << s.currentUrl();
        s.playerChannelSelectedAt(s.currentChannelIndex() + 1);
    }
    played << s.currentUrl();
    QStringList expected;
    for (int i = 0; i < 4; ++i)
        expected << ranked->at(i)->url();
    EXPECT_EQ(played, expected);
    EXPECT_EQ(s.selectionList(), ranked);
    EXPECT_EQ(s.selectionChannels(), model);
    EXPECT_EQ(s.currentChannelIndex(), 3);

    // The refresh after the first frame, or another choice, ranks by what was played.
    s.refreshUsage();
    // A new list object with the same number of rows: the refresh changes the ranking, not the
    // membership.
    EXPECT_NE(s.selectionList(), ranked);
    EXPECT_EQ(s.selectionList()->length(), ranked->length());
}

TEST_F(LiveHomeScreenStateTest, ABackRequestTakesTheBackStepBeforeLeaving)
{
    for (const double width : {900.0, 599.0}) {
        SCOPED_TRACE(width);
        LiveHomeScreenState &s = open({"1"}, width);
        Navigator navigator(std::make_shared<AppRouteTable>());
        // A route below the tested one, so that the last request can really pop and the depth goes
        // from 2 to 1.
        navigator.pushRoute(RouteSpec{.name = QStringLiteral("/below")});
        Route *route = navigator.pushRoute(RouteSpec{.name = routes::categories});
        s.setNavigator(&navigator);
        s.setRoute(route);
        s.chooseCategory(QStringLiteral("Sport"));
        s.tapChannelAt(0);
        const bool wide = width >= 600;
        // On the wide layout the first two requests return false because the screen uses them to
        // clear the channel and then the selection. The route goes only with the third, while the
        // compact layout lets the first one through.
        if (wide) {
            EXPECT_FALSE(navigator.maybePop());
            EXPECT_FALSE(s.hasChannel());
            EXPECT_FALSE(navigator.maybePop());
            EXPECT_FALSE(s.hasSelection());
        }
        EXPECT_TRUE(navigator.maybePop()) << "nothing left to clear, or compact: the route goes";
        EXPECT_EQ(navigator.depth(), 1);
        EXPECT_EQ(s.hasChannel(), !wide) << "the compact face keeps what the wide one chose";
        // The navigator and its route end with this loop pass, so the screen that was given
        // pointers to them has to go first.
        screen.reset();
    }
}
