// The live home screen and the channel pages offscreen, shown by the navigator's view as the
// main window shows them, driven by real key and mouse events. Players run on the fake player.

#include "browse/browse_screens.h"
#include "browse/channel_page_states.h"
#include "browse/live_home_screen_state.h"
#include "browse/live_pages.h"
#include "catalogue/catalogue_list_model.h"
#include "library/parental_holder.h"
#include "live_scene_fixture.h"
#include "player/controller_harness.h"
#include "shell/navigation/app_routes.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Each test starts with 32 channels (s0 to s29 in Sport, n1 in News, u1 without a category) and a
// navigator over the registered live screens. Tests push a route, load a window whose view shows
// it, then read the visible items, the navigator's depth and the fake player's log.
class LiveScreensScene : public LiveSceneTest {
protected:
    void SetUp() override
    {
        LiveSceneTest::SetUp();
        playlists({"1"}, {"1"});
        std::vector<ChannelPtr> list;
        for (int i = 0; i < 30; ++i)
            list.push_back(sceneChannel(QStringLiteral("s%1").arg(i), QStringLiteral("Sport")));
        list.push_back(sceneChannel(QStringLiteral("n1"), QStringLiteral("News")));
        list.push_back(sceneChannel(QStringLiteral("u1"), std::nullopt));
        catalogueListCaches().channels[QStringLiteral("1")] = MemoryList<Channel>::create(list);
        // The order follows who points to whom: the holder reads the cached list, the table is
        // given the holders, the navigator works over the table, and the application object is
        // handed the navigator that the QML view reads as App.navigator.
        channels = std::make_unique<ChannelsHolder>(service, playlistData);
        parental = std::make_unique<ParentalHolder>(nullptr, nullptr, nullptr);
        table = std::make_shared<AppRouteTable>();
        registerLiveScreens(*table, {.channels = channels.get(), .parental = parental.get()});
        navigator = std::make_unique<Navigator>(table);
        app.setNavigator(navigator.get());
    }
    void TearDown() override
    {
        // Users go before what they use: the scene with its bindings first, then the application
        // object's pointer, then the navigator, the player harness behind its pages, and the
        // parental holder.
        scene.reset();
        app.setNavigator(nullptr);
        navigator.reset();
        harness.reset();
        parental.reset();
        LiveSceneTest::TearDown();
    }

    // The registered live home screen, its player on the fake one.
    RouteSpec homeRoute()
    {
        RouteSpec spec = table->resolve(routes::categories, {});
        // The controller goes in as a page property, so the screen plays on the harness's player
        // and tests can read from its log what was opened. The harness has to outlive the page.
        spec.pageProperties.insert(QStringLiteral("playerController"), QVariant::fromValue(harness->controller.get()));
        return spec;
    }
    // The navigator's view in a window; Escape keys that nothing took are counted.
    bool show(RouteSpec first, int width, int height = 600)
    {
        // The route goes on top of whatever the navigator already holds. A test that shows several
        // scenes therefore clears the navigator in between, and one that wants pages below pushes
        // them first.
        navigator->pushRoute(std::move(first));
        // The Escape handler sits on an item outside the view: a key event climbs from the focused
        // item through its parents and gets there only if none of them accepted it.
        const bool shown = scene.load(R"(
            property int escapesLeft: 0
            TvTraversalPolicy {
                anchors.fill: parent
                Keys.onEscapePressed: Window.window.escapesLeft += 1
                NavigatorView { anchors.fill: parent; navigator: App.navigator }
            })", "import Telvora.Shell\n", width, height);
        scene.settle();
        return shown;
    }
    QQuickItem *shown(const QString &name) const { return visibleQuickItem(scene.window->contentItem(), name); }
    // The visible item of that name whose property has the value.
    QQuickItem *shownWith(const QString &name, const char *property, const QVariant &value) const
    {
        QList<QQuickItem *> pending{scene.window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            // The children of a hidden item are not visible either, so the whole branch is
            // skipped. Without this a hidden row with the same value could be found first and
            // clicked.
            if (!item->isVisible())
                continue;
            if (item->objectName() == name && item->property(property) == value)
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    }
    // Rows are told apart by the channel they carry, not by a title. Null can also mean that the
    // list has not built the row yet because it lies far outside the view; a test then has to
    // scroll there first.
    QQuickItem *channelRow(const QString &channelName) const
    {
        QList<QQuickItem *> pending{scene.window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item->isVisible())
                continue;
            if (item->objectName() == QLatin1String("channelRow") &&
                item->property("channel").value<ChannelItem>().name() == channelName)
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    }
    LiveHomeScreenState *homeState() const
    {
        QQuickItem *screen = scene.item(QStringLiteral("liveHomeScreen"));
        return screen ? screen->property("screenState").value<LiveHomeScreenState *>() : nullptr;
    }
    void escape() { scene.key(Qt::Key_Escape); scene.settle(); }
    int escapesLeft() const { return scene.object->property("escapesLeft").toInt(); }
    QStringList opened() const { return harness->fake ? harness->fake->logged(QStringLiteral("open ")) : QStringList(); }

    std::unique_ptr<ControllerHarness> harness = std::make_unique<ControllerHarness>();
    std::unique_ptr<ParentalHolder> parental;
    std::shared_ptr<AppRouteTable> table;
    std::unique_ptr<Navigator> navigator;
};

} // namespace

TEST_F(LiveScreensScene, TheWidthAndTheCatalogueChooseTheFace)
{
    // 599 and 600 sit on either side of the width where the face changes. The third case, at 900,
    // is wide enough for the browser, so seeing the empty state there shows that the lack of
    // channels outweighs the width.
    const struct {
        const char *name;
        int width;
        bool channels;
        const char *face;
    } cases[] = {
        {"599 wide", 599, true, "liveCompactList"},
        {"600 wide", 600, true, "liveBrowser"},
        {"no channel at all", 900, false, "liveEmptyState"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.channels) {
            // The table made in SetUp was given the former holder, so a new list means making
            // holder, table and navigator again, in that order, and handing the new navigator to
            // the application object.
            catalogueListCaches().channels[QStringLiteral("1")] = MemoryList<Channel>::create({});
            channels = std::make_unique<ChannelsHolder>(service, playlistData);
            table = std::make_shared<AppRouteTable>();
            registerLiveScreens(*table, {.channels = channels.get(), .parental = parental.get()});
            navigator = std::make_unique<Navigator>(table);
            app.setNavigator(navigator.get());
        }
        ASSERT_TRUE(show(homeRoute(), c.width));
        for (const char *face : {"liveCompactList", "liveBrowser", "liveEmptyState"})
            EXPECT_EQ(shown(QString::fromLatin1(face)) != nullptr, std::string(face) == c.face) << face;
        // The window goes first, so no living view follows the clearing of the navigator. The
        // emptied navigator then lets the next case start with its own route at the bottom.
        scene.reset();
        navigator->clear();
    }
}

// A long category name takes two lines in the category list of both faces before its ellipsis.
TEST_F(LiveScreensScene, CategoryTitlesTakeTwoLinesOnBothFaces)
{
    const QString longName = QStringLiteral("Documentaires, reportages et grands récits du monde entier, de la nature "
                                            "aux civilisations");
    std::vector<ChannelPtr> list{sceneChannel(QStringLiteral("d1"), longName),
                                 sceneChannel(QStringLiteral("n1"), QStringLiteral("News"))};
    catalogueListCaches().channels[QStringLiteral("1")] = MemoryList<Channel>::create(list);
    channels = std::make_unique<ChannelsHolder>(service, playlistData);
    table = std::make_shared<AppRouteTable>();
    registerLiveScreens(*table, {.channels = channels.get(), .parental = parental.get()});
    navigator = std::make_unique<Navigator>(table);
    app.setNavigator(navigator.get());
    // 560 is under the 600 at which the browser begins and gives the compact list; 1200 gives the
    // browser.
    for (const int width : {560, 1200}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(show(homeRoute(), width, 800));
        QQuickItem *row = shownWith(QStringLiteral("categoryRow"), "title", longName);
        ASSERT_TRUE(row);
        QQuickItem *title = visibleQuickItem(row, QStringLiteral("rowTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property("lineCount").toInt(), 2);
        // The short title serves as the measure, so no row height in pixels has to be written
        // here.
        QQuickItem *shortRow = shownWith(QStringLiteral("categoryRow"), "title", QStringLiteral("News"));
        ASSERT_TRUE(shortRow);
        EXPECT_GT(row->height(), shortRow->height()) << "the row grows with its second line";
        scene.reset();
        navigator->clear();
    }
}

TEST_F(LiveScreensScene, CompactEntriesOpenTheirChannelListPage)
{
    ASSERT_TRUE(show(homeRoute(), 500));
    EXPECT_EQ(scene.item(QStringLiteral("compactCountLine"))->property("text").toString(),
              QStringLiteral("P1 · 32 channels"));
    scene.click(shown(QStringLiteral("favoritesRow")));
    scene.settle();
    ASSERT_EQ(navigator->depth(), 2);
    Route *page = navigator->top();
    EXPECT_EQ(page->screen(), channelListPageScreen());
    EXPECT_EQ(page->kind(), RouteKind::standard);
    // The route tells favourites from a category by which argument it has: here favorites is true
    // and the category key is absent, not empty.
    EXPECT_TRUE(page->arguments().value("favorites").toBool());
    EXPECT_FALSE(page->arguments().contains("category"));
    EXPECT_TRUE(shown(QStringLiteral("channelListPage")));
    EXPECT_EQ(shown(QStringLiteral("listTitle"))->property("text").toString(), QStringLiteral("Favorites"));
    EXPECT_FALSE(shown(QStringLiteral("categoryChips"))) << "the favourites have no chips";
    escape();
    ASSERT_EQ(navigator->depth(), 1) << "Escape closes the list page";
    EXPECT_EQ(escapesLeft(), 0);
    // This second Escape finds just the home page, which leaves it alone, so it climbs to the
    // counter and takes it from 0 to 1.
    escape();
    EXPECT_EQ(navigator->depth(), 1) << "the compact face never takes Escape";
    EXPECT_EQ(escapesLeft(), 1);
}

TEST_F(LiveScreensScene, EscapeClearsTheChannelThenTheCategoryThenIsLeft)
{
    ASSERT_TRUE(show(homeRoute(), 1200));
    LiveHomeScreenState *state = homeState();
    ASSERT_TRUE(state);
    scene.click(shownWith(QStringLiteral("categoryRow"), "title", QStringLiteral("News")));
    scene.settle();
    ASSERT_TRUE(shown(QStringLiteral("liveChannelPane")));
    EXPECT_EQ(shown(QStringLiteral("channelPaneCount"))->property("text").toString(), QStringLiteral("1 channel"));
    EXPECT_EQ(shown(QStringLiteral("selectionPrompt"))->property("text").toString(), QStringLiteral("SELECT A CHANNEL"));
    scene.click(channelRow(QStringLiteral("n1")));
    scene.settle();
    ASSERT_TRUE(shown(QStringLiteral("livePreviewPane")));
    EXPECT_EQ(opened(), QStringList{QStringLiteral("open http://tv.example/n1")}) << "the preview plays it";
    EXPECT_EQ(channels->state().recentUrls->first(), QStringLiteral("http://tv.example/n1"));

    // Each Escape undoes one level: the first removes the preview and keeps the channel pane, the
    // second removes the category. Both are used up on the way, so the counter is still 0 before
    // the third.
    escape();
    EXPECT_FALSE(shown(QStringLiteral("livePreviewPane")));
    EXPECT_TRUE(shown(QStringLiteral("liveChannelPane")));
    escape();
    EXPECT_FALSE(shown(QStringLiteral("liveChannelPane")));
    EXPECT_EQ(shown(QStringLiteral("selectionPrompt"))->property("text").toString(), QStringLiteral("SELECT A CATEGORY"));
    EXPECT_EQ(escapesLeft(), 0);
    escape();
    EXPECT_EQ(escapesLeft(), 1) << "nothing left to clear: the key goes on";
    EXPECT_FALSE(state->hasSelection());
}

TEST_F(LiveScreensScene, ANewChannelScrollsToTheEndAndAReplacedOneLeavesTheScroll)
{
    ASSERT_TRUE(show(homeRoute(), 700));
    QQuickItem *browser = shown(QStringLiteral("liveBrowser"));
    ASSERT_TRUE(browser);
    scene.click(shown(QStringLiteral("allChannelsRow")));
    scene.settle();
    EXPECT_EQ(browser->property("contentX").toDouble(), 0) << "200 + 240 fits in 700";
    scene.click(channelRow(QStringLiteral("s0")));
    // With the preview open the content is 800 wide in a window of 700, so its end is reached at
    // contentX 100. The scroll takes time, hence the wait for that value.
    EXPECT_EQ(browser->property("contentWidth").toDouble(), 800);
    EXPECT_TRUE(pumpUntil([&] { return browser->property("contentX").toDouble() == 100; })) << "scrolled to its end";

    // Back to the start by hand: at 100 a second scroll to the end would change nothing and go
    // unseen.
    browser->setProperty("contentX", 0);
    scene.click(channelRow(QStringLiteral("s1")));
    // A scroll starts after the next frame: one frame more would have moved it.
    ASSERT_TRUE(waitForFrames(scene.window, 3));
    EXPECT_EQ(browser->property("contentX").toDouble(), 0) << "another channel does not scroll";
    // Proves that the click did arrive, so the unmoved scroll position is not due to a lost click.
    EXPECT_EQ(homeState()->currentUrl(), QStringLiteral("http://tv.example/s1"));
}

TEST_F(LiveScreensScene, TheCurrentMarkMovesWithoutAModelReset)
{
    ASSERT_TRUE(show(homeRoute(), 1200));
    scene.click(shownWith(QStringLiteral("categoryRow"), "title", QStringLiteral("Sport")));
    scene.settle();
    LiveHomeScreenState *state = homeState();
    CatalogueListModel *model = state->selectionChannels();
    ASSERT_TRUE(model);
    // The spies are set once the category's rows have settled, so they count just what the two
    // channel choices cause.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    // Both row pointers are kept to compare later: after a model reset the list would build its
    // rows again, and the one with the focus would be gone.
    QQuickItem *first = channelRow(QStringLiteral("s0"));
    QQuickItem *second = channelRow(QStringLiteral("s1"));
    ASSERT_TRUE(first && second);

    first->forceActiveFocus();
    scene.key(Qt::Key_Return);
    scene.settle();
    EXPECT_TRUE(first->property("selected").toBool());
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Return);
    scene.settle();
    EXPECT_EQ(channelRow(QStringLiteral("s0")), first) << "the rows stay the same items";
    EXPECT_FALSE(first->property("selected").toBool());
    EXPECT_TRUE(second->property("selected").toBool());
    EXPECT_EQ(resets.count(), 0);
    // Neither signal fires although the mark moved from s0 to s1, so the mark reaches the rows by
    // another way than the model's data.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(state->selectionChannels(), model);
}

TEST_F(LiveScreensScene, EscapeClosesOnlyTheTopPage)
{
    navigator->pushRoute(table->resolve(routes::categories, {}));
    RouteSpec listPage;
    listPage.screen = channelListPageScreen();
    listPage.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(channels.get())}};
    listPage.arguments = {{QStringLiteral("category"), QStringLiteral("Sport")}};
    listPage.kind = RouteKind::plain;
    // The channel comes from the same list the page is given, so index 9 is its tenth row whatever
    // the sort, and the expected address is read from that same entry.
    const CatalogueListPtr<Channel> sport = channels->state().channelsOfCategory(QStringLiteral("Sport"));
    RouteSpec livePage;
    livePage.screen = liveChannelPageScreen();
    livePage.kind = RouteKind::plain;
    livePage.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(channels.get())},
                               {QStringLiteral("playerController"), QVariant::fromValue(harness->controller.get())}};
    livePage.arguments = {{QStringLiteral("channel"), QVariant::fromValue(sport->at(9))},
                          {QStringLiteral("channelList"), QVariant::fromValue(sport)},
                          {QStringLiteral("tab"), 1}};
    navigator->pushRoute(listPage);
    ASSERT_TRUE(show(livePage, 1000));
    ASSERT_EQ(navigator->depth(), 3);
    EXPECT_EQ(opened(), QStringList{QStringLiteral("open ") + sport->at(9)->url()});
    QQuickItem *panel = shown(QStringLiteral("channelPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 280);
    EXPECT_EQ(shown(QStringLiteral("panelCount"))->property("text").toString(), QStringLiteral("30 channels"));
    // Opening as the second row leaves eight channels above the view; 512 for eight comes to 64
    // each.
    EXPECT_DOUBLE_EQ(shown(QStringLiteral("panelList"))->property("contentY").toDouble(), 512)
        << "the 10th channel opens as the second row";

    // A dialog above the page: Escape closes none of the pages below it.
    navigator->pushRoute(RouteSpec{.screen = AppRouteTable::placeholderScreen(), .kind = RouteKind::dialog});
    scene.settle();
    escape();
    // Three pages and the dialog make 4, and Escape has changed nothing. The dialog is then popped
    // by code to get back to the live channel page.
    EXPECT_EQ(navigator->depth(), 4);
    navigator->pop();
    scene.settle();
    escape();
    ASSERT_EQ(navigator->depth(), 2) << "the live channel page closes alone";
    EXPECT_TRUE(shown(QStringLiteral("channelListPage")));
    escape();
    EXPECT_EQ(navigator->depth(), 1);
}

// The row layout of the channel list page: while no programme is known, a row shows its
// channel's category under the name, and a channel without one shows nothing there.
TEST_F(LiveScreensScene, ChannelListRowsShowTheCategoryWhileNoProgrammeIsKnown)
{
    RouteSpec listPage;
    listPage.screen = channelListPageScreen();
    listPage.pageProperties = {{QStringLiteral("channels"), QVariant::fromValue<QObject *>(channels.get())}};
    listPage.kind = RouteKind::plain;
    ASSERT_TRUE(show(listPage, 500, 800));
    // The route has no category argument, so Sport, News and uncategorised channels share one
    // list. The layout with a category line comes with this button, so it has to be pressed first.
    scene.click(shown(QStringLiteral("listLayoutButton")));
    scene.settle();
    QQuickItem *list = shown(QStringLiteral("channelRowList"));
    ASSERT_TRUE(list);
    // Keeps three answers apart: "<no row>" for a missing row, an empty text for a row without a
    // category line, and otherwise the line's text. A u1 row that was never built thus cannot pass
    // for one without a category.
    const auto categoryUnder = [&](const char *name) -> QString {
        QQuickItem *row = channelRow(QString::fromLatin1(name));
        if (!row)
            return QStringLiteral("<no row>");
        QQuickItem *line = visibleQuickItem(row, QStringLiteral("rowCategory"));
        return line ? line->property("text").toString() : QString();
    };
    EXPECT_EQ(categoryUnder("s0"), QStringLiteral("Sport"));
    // n1 and u1 come after the thirty Sport channels, and their rows may not exist until the view
    // gets there.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    scene.settle();
    EXPECT_EQ(categoryUnder("n1"), QStringLiteral("News"));
    EXPECT_EQ(categoryUnder("u1"), QString());
}

// The rows of the category lists take the focus themselves: on the wide face the arrows go
// down the category pane, into the channel pane and back; on the compact face down its list.
TEST_F(LiveScreensScene, TheArrowsMoveThroughTheCategoryListsAndAcrossThePanes)
{
    // Turns the focus into one text that a failed step prints whole. A bare scope or an unnamed
    // item gives its class name, which shows where the focus got stuck; an empty text means that
    // nothing has it.
    const auto focusedTitle = [&]() -> std::string {
        QQuickItem *focus = scene.window->activeFocusItem();
        if (!focus)
            return {};
        if (focus->isFocusScope())
            return std::string("scope ") + focus->metaObject()->className();
        if (focus->objectName().isEmpty())
            return std::string("unnamed ") + focus->metaObject()->className();
        if (focus->objectName() == QLatin1String("channelRow"))
            return "channel " + focus->property("channel").value<ChannelItem>().name().toStdString();
        return focus->objectName().toStdString() + " " + focus->property("title").toString().toStdString();
    };
    // Each step is a key and the row that should have the focus after it, starting from where the
    // previous step ended. Return on Sport keeps the focus there while the channel pane opens,
    // Right enters that pane, and Left comes back to Sport, not to the first row.
    const struct {
        int width;
        std::vector<std::pair<Qt::Key, std::string>> steps;
    } faces[] = {
        {1200,
         {{Qt::Key_Down, "favoritesRow Favorites"},
          {Qt::Key_Down, "recentRow Recently watched"},
          {Qt::Key_Down, "categoryRow News"},
          {Qt::Key_Down, "categoryRow Sport"},
          {Qt::Key_Return, "categoryRow Sport"},
          {Qt::Key_Right, "channel s0"},
          {Qt::Key_Down, "channel s1"},
          {Qt::Key_Left, "categoryRow Sport"},
          {Qt::Key_Up, "categoryRow News"}}},
        // Choosing Sport on the wide face used it: it now ranks first.
        {500,
         {{Qt::Key_Down, "favoritesRow Favorites"},
          {Qt::Key_Down, "recentRow Recently watched"},
          {Qt::Key_Down, "categoryRow Sport"},
          {Qt::Key_Up, "recentRow Recently watched"}}},
    };
    for (const auto &face : faces) {
        SCOPED_TRACE(face.width);
        ASSERT_TRUE(show(homeRoute(), face.width));
        EXPECT_EQ(focusedTitle(), "allChannelsRow All channels") << "the first row takes the focus";
        for (const auto &[key, focus] : face.steps) {
            scene.key(key);
            scene.settle();
            EXPECT_EQ(focusedTitle(), focus);
        }
        // The scene and its pages are renewed for the next face but the channels holder stays,
        // which is why the use of Sport at 1200 still counts at 500.
        scene.reset();
        navigator->clear();
    }
}

// A click on a channel leaves the arrows in the list clicked; leaving full screen gives the
// focus back to the preview, whose player then goes on with the keys, never to nothing.
TEST_F(LiveScreensScene, TheFocusFollowsTheClickAndComesBackFromFullScreen)
{
    // True when the focused item or one of its ancestors has the name, so it answers for a whole
    // pane whichever row has the focus.
    const auto focusIn = [&](const char *name) {
        for (QQuickItem *item = scene.window->activeFocusItem(); item; item = item->parentItem())
            if (item->objectName() == QLatin1String(name))
                return true;
        return false;
    };
    // show() does not serve here because this window needs a FullscreenHost beside the navigator's
    // view. The route is still pushed before the window loads.
    navigator->pushRoute(homeRoute());
    ASSERT_TRUE(scene.load(R"(
        TvTraversalPolicy {
            anchors.fill: parent
            NavigatorView { anchors.fill: parent; navigator: App.navigator }
        }
        FullscreenHost { anchors.fill: parent; drivesWindow: false })",
                           "import Telvora.Shell\nimport Telvora.Player\n", 1200, 700));
    scene.settle();
    scene.click(shownWith(QStringLiteral("categoryRow"), "title", QStringLiteral("Sport")));
    scene.settle();
    scene.click(channelRow(QStringLiteral("s0")));
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("livePreviewPane")) != nullptr; }));
    scene.key(Qt::Key_Down);
    scene.settle();
    EXPECT_TRUE(focusIn("liveChannelPane")) << "the arrows left the list clicked: " << scene.focusName().toStdString();
    // Each channel chosen plays its own stream.
    // (The category lists its channels by name: s0, s1, s10, s11, ...)
    for (const char *name : {"s1", "s10"}) {
        // The stream may open some time after the click, so the last log entry is waited for. The
        // wait also keeps the next click from coming before this channel has opened.
        scene.click(channelRow(QString::fromLatin1(name)));
        EXPECT_TRUE(pumpUntil([&] { return opened().last() == QStringLiteral("open http://tv.example/") + name; }))
            << name << ": " << opened().join(QLatin1Char(',')).toStdString();
    }
    EXPECT_EQ(opened().join(QLatin1Char(',')).toStdString(),
              "open http://tv.example/s0,open http://tv.example/s1,open http://tv.example/s10");

    QQuickItem *preview = shown(QStringLiteral("previewPlayer"));
    ASSERT_TRUE(preview);
    auto *controls = preview->property("controls").value<PlayerControls *>();
    harness->play();
    controls->toggleFullscreen();
    // An Escape sent before the focus is on the player could reach the home screen instead, which
    // would clear the channel and take the preview away.
    ASSERT_TRUE(pumpUntil([&] { return scene.focusName() == QLatin1String("player"); }));
    // Escape hides the controls while they show, then leaves.
    for (int i = 0; i < 3 && controls->fullscreen(); ++i)
        escape();
    // The loop gives up after three presses, so a player stuck in full screen fails here instead
    // of hanging the test.
    ASSERT_FALSE(controls->fullscreen());
    EXPECT_TRUE(shown(QStringLiteral("livePreviewPane"))) << "Escape out of full screen keeps the preview";
    // The focus may come back a little after full screen ends, so it is waited for before Down is
    // sent.
    ASSERT_TRUE(pumpUntil([&] { return focusIn("livePreviewPane"); })) << scene.focusName().toStdString();
    scene.key(Qt::Key_Down);
    scene.settle();
    EXPECT_FALSE(focusIn("liveCategoryPane")) << "Down after full screen: " << scene.focusName().toStdString();
}
