// The search screen offscreen over the real holders, driven by real key and mouse events: typing
// shows the results, Down from the chips reaches the field, Left at the start of the text leaves
// it, and a channel tile opens the live channel page.

#include "base/clock.h"
#include "base/scheduler.h"
#include "browse/browse_screens.h"
#include "browse/catalogue_navigation.h"
#include "browse/search_screen_state.h"
#include "browse/series_holder.h"
#include "browse_fixture.h"
#include "catalogue/reader.h"
#include "catalogue/writer.h"
#include "shell/app.h"
#include "shell/focus/focus_highlight_mode.h"
#include "shell/display_settings.h"
#include "shell/navigation/app_routes.h"
#include "support/qml_scene.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QTest>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::test;

namespace {

// Derives the URL from the name, so each channel gets its own and a test can tell from the recent
// URLs which tile was opened.
ChannelPtr channel(const QString &name, std::optional<QString> category)
{
    return std::make_shared<const Channel>(name, QStringLiteral("http://tv.example/") + name, std::nullopt, category);
}

// Loads the search page into a real window over the real holders. SetUp installs the app-wide
// objects first, then writes the channels, builds the holders and starts the navigator on the
// search route; load() then creates the window. TearDown undoes this in reverse.
class SearchScreenScene : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        mode = std::make_unique<ThemeModeHolder>(prefs);
        language = std::make_unique<LanguageHolder>(prefs);
        // The tests compare whole English sentences and headers, so the language is fixed rather
        // than taken from the system.
        language->choose(QStringLiteral("en"));
        app.setThemeModeHolder(mode.get());
        app.setLanguageHolder(language.get());
        App::install(&app);
        // Installed before the holders and the page are made, so that whatever asks for the app
        // scheduler or clock gets the manual ones.
        setAppScheduler(&scheduler);
        setAppClock(&clock);
        FocusHighlightMode::registerGlobal();
        FocusHighlightMode::instance().setTraditional(true);
        // An M3U playlist: no guide to load, no films or series.
        playlists({QStringLiteral("m1")}, {QStringLiteral("1")});
        // The names decide the expected rows: "news" matches two channels whatever their case,
        // "info" matches no channel name but a category of two, and "sport" matches both a
        // category and a channel.
        runTask(writeChannelList(QStringLiteral("1"), {channel(QStringLiteral("Evening News HD"), QStringLiteral("Info")),
                                                       channel(QStringLiteral("NEWSROOM 24"), QStringLiteral("Info")),
                                                       channel(QStringLiteral("Sport 1"), QStringLiteral("Sport"))}));
        makeHolder();
        runTask(channels->reloadChannels());
        series = std::make_unique<SeriesHolder>(*channels, seriesInfo);
        catalogue = std::make_unique<CatalogueNavigation>(channels.get(), films.get(), series.get(), nullptr);

        auto table = std::make_shared<AppRouteTable>();
        // Registers the search routes with the holders this test has; the null entries stand for
        // those it does not build.
        registerSearchScreens(*table, BrowseScreenHolders{channels.get(), films.get(), series.get(), nullptr, nullptr,
                                                          nullptr, nullptr, catalogue.get()});
        navigator = std::make_unique<Navigator>(table);
        navigator->start(routes::search);
        // The QML reads the route from App.navigator.top, so the navigator must be started and
        // installed before load().
        app.setNavigator(navigator.get());
    }
    void TearDown() override
    {
        // The window and its engine go first, because their bindings read the navigator, the
        // holders and the app. The app then loses its navigator pointer before the navigator is
        // destroyed, and the holders follow from the dependent ones to those they were built on.
        scene.reset();
        app.setNavigator(nullptr);
        navigator->clear();
        navigator.reset();
        catalogue.reset();
        series.reset();
        openSeriesScreens() = 0;
        stopCatalogueReader();
        setAppScheduler(nullptr);
        setAppClock(nullptr);
        // Uninstalled before the language and theme holders are destroyed, since the app still has
        // their pointers.
        App::install(nullptr);
        language.reset();
        mode.reset();
        BrowseTest::TearDown();
    }

    // The search page of the navigator's route beside a focusable item on its left, as the rail
    // lies beside it in the home frame.
    bool load()
    {
        scene.engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(scene.engine.get());
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Telvora.Shell
            import Telvora.Library
            import Telvora.Browse
            Window {
                width: 1000; height: 700; visible: true
                required property ChannelsHolder channelsHolder
                required property FilmsHolder filmsHolder
                required property SeriesHolder seriesHolder
                required property CatalogueNavigation catalogueNavigation
                color: App.theme.background
                TvTraversalPolicy { anchors.fill: parent
                FocusScope { anchors.fill: parent; focus: true
                    FocusPanel {
                        width: 100; height: parent.height
                        TvFocusable { objectName: "leftOfScreen"; y: 60; width: 100; height: 60 }
                    }
                    SearchScreen {
                        objectName: "screen"
                        x: 100; width: 900; height: parent.height
                        route: App.navigator.top
                        navigator: App.navigator
                        channels: Window.window.channelsHolder
                        films: Window.window.filmsHolder
                        series: Window.window.seriesHolder
                        catalogue: Window.window.catalogueNavigation
                    }
                }}
            })",
                          QUrl(QStringLiteral("qrc:/search-scene.qml")));
        // The window declares its four holders as required properties, so they must be supplied at
        // creation; setting them afterwards would be too late and the object would not be created.
        scene.object.reset(component.createWithInitialProperties(
            {{QStringLiteral("channelsHolder"), QVariant::fromValue<QObject *>(channels.get())},
             {QStringLiteral("filmsHolder"), QVariant::fromValue<QObject *>(films.get())},
             {QStringLiteral("seriesHolder"), QVariant::fromValue<QObject *>(series.get())},
             {QStringLiteral("catalogueNavigation"), QVariant::fromValue<QObject *>(catalogue.get())}}));
        // Reports the QML errors and returns false, so the caller's ASSERT_TRUE stops the test
        // before it touches a null window.
        if (!scene.object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        scene.window = qobject_cast<QQuickWindow *>(scene.object.get());
        scene.window->requestActivate();
        // Key events need an active window and visible items need an exposed one, and both states
        // arrive through the event loop, hence the wait.
        return pumpUntil([&] { return scene.window->isActive() && scene.window->isExposed(); });
    }
    bool shown(const QString &name) const
    {
        return visibleQuickItem(scene.window->contentItem(), name) != nullptr;
    }
    QString text(const QString &name) const { return scene.item(name)->property("text").toString(); }
    bool fieldFocused() const { return scene.focusName() == QLatin1String("searchField"); }
    void typeText(const QString &keys)
    {
        // Each character is sent as a Latin-1 key click, so the text typed must stay within
        // Latin-1; other characters would become 0.
        for (const QChar c : keys)
            QTest::keyClick(scene.window, c.toLatin1());
    }
    void typeAndWait(const QString &keys)
    {
        // The debounce runs on the manual scheduler and would never end by itself. After this the
        // search has started, but its rows may still be on their way, so callers pump until they
        // appear.
        typeText(keys);
        scheduler.advance(std::chrono::milliseconds(kSearchDebounceMs));
    }
    // A held key: the repeats of a key-down.
    void heldKey(Qt::Key key)
    {
        // The last argument marks the event as an auto-repeat. QTest's key clicks send fresh
        // presses, so the event is built by hand, and no release follows.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(scene.window, &press);
    }

    // Declared first and therefore destroyed last, after the holders, the navigator and the scene
    // that use it.
    App app;
    std::unique_ptr<ThemeModeHolder> mode;
    std::unique_ptr<LanguageHolder> language;
    ManualClock clock;
    // Takes the address of the clock, which is declared above it so that it is built earlier and
    // destroyed later.
    ManualScheduler scheduler{&clock};
    SeriesInfoService seriesInfo;
    std::unique_ptr<SeriesHolder> series;
    std::unique_ptr<CatalogueNavigation> catalogue;
    std::unique_ptr<Navigator> navigator;
    QmlScene scene;
};

} // namespace

TEST_F(SearchScreenScene, TypingShowsTheResultsAndAChannelTileOpensItsLivePage)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(pumpUntil([&] { return fieldFocused(); })) << "the field takes the focus once shown";
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("searchNote-0")); }));
    EXPECT_EQ(text(QStringLiteral("searchNote-0")),
              QStringLiteral("Type to search your channels, programmes, movies, series and their categories."));

    // One notice for another: the list's lines are the same, its text is not.
    typeAndWait(QStringLiteral("qqq"));
    EXPECT_TRUE(pumpUntil([&] { return text(QStringLiteral("searchNote-0")) == QStringLiteral("No results for “qqq”."); }))
        << text(QStringLiteral("searchNote-0")).toStdString();
    scene.click(scene.item(QStringLiteral("searchClear")));

    typeAndWait(QStringLiteral("news"));
    // The number in an item name is the row's place in the results: the header is 0 and the two
    // matches are 1 and 2. Waiting for the last one means the whole result is shown before the
    // checks.
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("searchChannel-2")); }));
    EXPECT_EQ(text(QStringLiteral("searchHeader-0")), QStringLiteral("CHANNELS · 2"));
    EXPECT_TRUE(shown(QStringLiteral("searchChannel-1")));
    EXPECT_FALSE(shown(QStringLiteral("searchChannel-3"))) << "Sport 1 does not match";
    EXPECT_TRUE(fieldFocused()) << "typing keeps the focus in the field";

    // The clear button empties the field, shows the notice at once and keeps the focus there.
    scene.click(scene.item(QStringLiteral("searchClear")));
    // No scheduler advance comes before this wait, so the notice cannot be the outcome of a
    // debounced search.
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("searchNote-0")); }));
    EXPECT_EQ(text(QStringLiteral("searchField")), QString());
    EXPECT_TRUE(fieldFocused());

    typeAndWait(QStringLiteral("info"));
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("searchCategory-1")); }));
    EXPECT_EQ(text(QStringLiteral("searchHeader-0")), QStringLiteral("CHANNEL CATEGORIES · 1"));
    // The category row carries its number of channels: two of the three were written under Info.
    EXPECT_EQ(scene.item(QStringLiteral("searchCategory-1"))->property("count").toInt(), 2);
    EXPECT_FALSE(shown(QStringLiteral("searchChannel-2"))) << "the old rows went with the new results";

    scene.click(scene.item(QStringLiteral("searchClear")));
    typeAndWait(QStringLiteral("sport"));
    // The channel is row 3 because "sport" also matches the category: header 0, category 1, header
    // 2, channel 3.
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("searchChannel-3")); }));
    scene.click(scene.item(QStringLiteral("searchChannel-3")));
    // The search route plus the opened page. The URL checked below ends in the channel's name,
    // which ties the play to the clicked tile.
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->top()->screen().fileName(), QStringLiteral("LiveChannelPage.qml"));
    EXPECT_EQ(*channels->state().recentUrls, QStringList{QStringLiteral("http://tv.example/Sport 1")});
    EXPECT_FALSE(fieldFocused()) << "the field lets the focus go before the page opens";
}

TEST_F(SearchScreenScene, DownFromTheChipsReachesTheFieldAndLeftAtItsStartLeavesIt)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(pumpUntil([&] { return fieldFocused(); }));
    QQuickItem *first = scene.item(QStringLiteral("searchChip-0"));
    ASSERT_TRUE(first);
    // Focus is put on the first chip directly, since the field takes it when the page is shown.
    first->forceActiveFocus();
    scene.key(Qt::Key_Right);
    EXPECT_EQ(scene.focusName(), QStringLiteral("searchChip-1")) << "Right moves along the chips";
    scene.key(Qt::Key_Return);
    // Reads the scope from the state object behind the screen, so the check covers the choice
    // itself and not just the chip's look.
    EXPECT_EQ(scene.item(QStringLiteral("screen"))->property("screenState").value<QObject *>()->property("scope").toInt(),
              1) << "OK chooses the chip";
    heldKey(Qt::Key_Down);
    EXPECT_TRUE(fieldFocused()) << "Down, held too, goes from the chips to the field";

    // The caret stands at 2 after typing "ab". One Left takes it to 1, the held Left to 0, and the
    // next fresh press finds it at the start and moves to the item beside the screen.
    typeText(QStringLiteral("ab"));
    scene.key(Qt::Key_Left);
    EXPECT_TRUE(fieldFocused()) << "Left inside the text moves the caret";
    heldKey(Qt::Key_Left);
    EXPECT_TRUE(fieldFocused()) << "a held Left stays in the field";
    ASSERT_EQ(scene.item(QStringLiteral("searchField"))->property("cursorPosition").toInt(), 0);
    scene.key(Qt::Key_Left);
    EXPECT_EQ(scene.focusName(), QStringLiteral("leftOfScreen")) << "Left at the start leaves the field";
}
