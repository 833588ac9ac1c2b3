/*
 * Drives the home, settings and import screens in a test window with clicks and key presses, then
 * checks what is shown, where the focus lands and what the playlist fake was asked. show() starts
 * a route and loads a navigator view over it; items are then found by objectName, so renaming one
 * in QML breaks the tests that look for it. Navigation items are numbered by destination, from 0
 * for Live to 5 for Preferences. Steps are followed by settle(), and results that arrive later are
 * awaited with pumpUntil. A scene must be gone before the navigator it shows is destroyed.
 */
#include "base/platform_services.h"
#include "home/home_screens.h"
#include "home_fixture.h"
#include "library/parental_holder.h"
#include "shell/navigation/app_routes.h"
#include "shell/theme.h"
#include "support/qml_scene.h"

#include <gtest/gtest.h>

namespace telvora::test {
namespace {

// The navigator's view as the main window shows it, with the home screens registered over the
// fake channels holder, at a chosen window size; real clicks and keys.
class HomeScene : public HomeTest {
protected:
    // The base set-up comes first because it installs the App that the navigator is then given to.
    void SetUp() override
    {
        HomeTest::SetUp();
        ASSERT_TRUE(loadAppFonts());
        // The screens are registered with a reference to this holder, so it must outlive the
        // scene.
        parental = std::make_unique<ParentalHolder>(nullptr, nullptr, nullptr);
        auto table = std::make_shared<AppRouteTable>();
        registerHomeScreens(*table, playlists, auth, *parental);
        navigator = std::make_unique<Navigator>(table);
        app.setNavigator(navigator.get());
    }
    // Undoes SetUp from the outside in: the scene reads App.navigator, so it goes first, and App
    // forgets the navigator before that is destroyed. The device flags are global and would
    // otherwise reach the next test.
    void TearDown() override
    {
        scene.reset();
        app.setNavigator(nullptr);
        navigator.reset();
        parental.reset();
        setDeviceFlagsForTests(DeviceFlags{});
        HomeTest::TearDown();
    }
    // The route is started before the view loads, so the first page built is the one asked for.
    // The width chooses the layout: 500 gives the bar, 800 the rail and 1300 the side panel.
    // Assert the result, since a scene that failed to load has no items to look up.
    bool show(const QString &route, int width, int height = 720)
    {
        navigator->start(route);
        const bool shown = scene.load(R"(
            TvTraversalPolicy {
                anchors.fill: parent
                NavigatorView { anchors.fill: parent; navigator: App.navigator }
            })", "import Telvora.Shell\n", width, height);
        scene.settle();
        return shown;
    }
    // False for an item that is hidden, has a hidden ancestor or does not exist at all. An
    // EXPECT_FALSE on it therefore cannot tell a hidden item from a misspelt name.
    bool shows(const char *name) const
    {
        QQuickItem *found = scene.item(QString::fromLatin1(name));
        return found && found->isVisible();
    }
    // The page is the first child of the frame's holder; null while there is no frame or no page
    // in it.
    QQuickItem *body() const
    {
        QQuickItem *holder = scene.item(QStringLiteral("homeBody"));
        return holder && !holder->childItems().isEmpty() ? holder->childItems().first() : nullptr;
    }
    // Changes the width of the live window and not of a new one, so what survives a change of
    // layout can be checked.
    void resize(int width)
    {
        scene.window->setWidth(width);
        scene.settle();
    }
    // A field wraps its real text input and exposes it as "input". Clicks and text checks need
    // that inner item.
    QQuickItem *input(const char *field) const
    {
        QQuickItem *found = scene.item(QString::fromLatin1(field));
        return found ? found->property("input").value<QQuickItem *>() : nullptr;
    }
    // Types into whatever has the focus, so click the field first. Keep to plain ASCII: toLatin1()
    // gives 0 for a character outside Latin-1.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(scene.window, c.toLatin1());
    }

    std::unique_ptr<ParentalHolder> parental;
    std::unique_ptr<Navigator> navigator;
    // Declared last and so destroyed first, in keeping with the order in TearDown.
    QmlScene scene;
};

TEST_F(HomeScene, TheWindowWidthPicksBarRailOrSidePanelAndTelevisionTheRail)
{
    struct Case {
        int width;
        bool tv;
        const char *navigation;
    };
    const Case cases[] = {
        {500, false, "homeNavBar"},
        {800, false, "homeNavRail"},
        {1300, false, "homeSidePanel"},
        {1300, true, "homeNavRail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // Set before the scene loads, so that the frame is built for the right kind of device. The
        // two cases at 1300 differ in this flag alone.
        setDeviceFlagsForTests(DeviceFlags{.isTvDevice = c.tv});
        auto table = std::make_shared<AppRouteTable>();
        registerHomeScreens(*table, playlists, auth, *parental);
        navigator = std::make_unique<Navigator>(table);
        app.setNavigator(navigator.get());
        ASSERT_TRUE(show(routes::films, c.width));
        // Checks all three each time, so that exactly one is visible. The std::string makes ==
        // compare the text; two plain pointers would be compared by address.
        for (const char *name : {"homeNavBar", "homeNavRail", "homeSidePanel"})
            EXPECT_EQ(shows(name), std::string(name) == c.navigation) << name;
        // The destination's page is inside the frame: the placeholder until its screen exists.
        ASSERT_TRUE(body());
        EXPECT_EQ(body()->property("route").value<Route *>(), navigator->top());
        EXPECT_FALSE(shows("homeLogoBar"));
        // The next turn replaces the navigator, and the scene showing the old one has to go first.
        scene.reset();
    }
}

TEST_F(HomeScene, TheCompactLogoBarIsOnLiveOnly)
{
    ASSERT_TRUE(show(routes::categories, 500));
    EXPECT_TRUE(shows("homeLogoBar"));
    scene.click(scene.item(QStringLiteral("homeNavBarItem2")));
    scene.settle();
    // One name in the stack shows that the destination was switched and not pushed over Live.
    EXPECT_EQ(navigator->routeNames(), QStringList{routes::films});
    EXPECT_FALSE(shows("homeLogoBar"));
}

TEST_F(HomeScene, ThePageKeepsItsIdentityWhileOnlyTheNavigationChanges)
{
    ASSERT_TRUE(show(routes::films, 800));
    // A QPointer turns null when its object is destroyed, so a page that was rebuilt fails the
    // comparisons below instead of leaving a dangling pointer.
    QPointer<QQuickItem> page = body();
    ASSERT_TRUE(page);
    QQuickItem *holder = scene.item(QStringLiteral("homeBody"));
    // From 800 the widths cross both thresholds: up to the side panel, back to the rail, then down
    // to the bar.
    for (const auto &[width, navigation] :
         {std::pair{1300, "homeSidePanel"}, std::pair{800, "homeNavRail"}, std::pair{500, "homeNavBar"}}) {
        SCOPED_TRACE(width);
        resize(width);
        EXPECT_TRUE(shows(navigation));
        EXPECT_EQ(body(), page.data());
        EXPECT_EQ(page->parentItem(), holder);
        // Being kept is not enough: the page must also be laid out again to the new width, within
        // half a pixel.
        EXPECT_NEAR(page->width(), holder->width(), 0.5);
    }
}

TEST_F(HomeScene, TheRailSwitchesDestinationsAndBackFromThemReachesLive)
{
    ASSERT_TRUE(show(routes::films, 800));
    // Clicks the destination that is already open, which must add nothing to the stack.
    scene.click(scene.item(QStringLiteral("homeNavRailItem2")));
    scene.settle();
    EXPECT_EQ(navigator->depth(), 1);
    scene.click(scene.item(QStringLiteral("homeNavRailItem5")));
    scene.settle();
    EXPECT_EQ(navigator->routeNames(), QStringList{routes::settings});
    ASSERT_TRUE(shows("settingsScreen"));
    // Escape acts as Back. Preferences is the sole route, so there is nothing to pop and Live
    // takes its place.
    scene.key(Qt::Key_Escape);
    scene.settle();
    EXPECT_EQ(navigator->routeNames(), QStringList{routes::categories});
}

TEST_F(HomeScene, APageThatReplacedTheRouteBelowItTakesClicks)
{
    // As the start screen is replaced by the live categories: the new page's index moves down.
    ASSERT_TRUE(show(routes::categories, 800));
    navigator->pushReplacementNamed(routes::settings);
    scene.settle();
    scene.click(scene.item(QStringLiteral("homeNavRailItem2")));
    scene.settle();
    EXPECT_EQ(navigator->routeNames(), QStringList{routes::films});
}

TEST_F(HomeScene, TheSidePanelFooterShowsTheUserOnlyWhenSignedIn)
{
    ASSERT_TRUE(show(routes::films, 1300));
    EXPECT_FALSE(shows("homeSideFooter"));
    // The leading space checks that the name is trimmed before its first letter is taken.
    signIn(QStringLiteral(" ann"));
    scene.settle();
    ASSERT_TRUE(shows("homeSideFooter"));
    EXPECT_EQ(scene.item(QStringLiteral("homeAvatarInitial"))->property("text").toString(), QStringLiteral("A"));
    // Still signed in, but with an empty name: the avatar falls back to "?".
    signIn(QStringLiteral(""));
    scene.settle();
    EXPECT_EQ(scene.item(QStringLiteral("homeAvatarInitial"))->property("text").toString(), QStringLiteral("?"));
}

TEST_F(HomeScene, APanelRowTogglesItsPlaylistAndARefusalIsTold)
{
    playlists.list = {playlist("1", "Sport", 12)};
    playlists.active = {QStringLiteral("1")};
    playlists.refuseToggle = true;
    ASSERT_TRUE(show(routes::films, 1300));
    // Rows are numbered by position in the list, while the recorded request carries the playlist's
    // id.
    QQuickItem *row = scene.item(QStringLiteral("playlistsPanelRow0"));
    ASSERT_TRUE(row);
    scene.click(row);
    // The refusal comes back through a task, so the notice is awaited and not expected right after
    // the click.
    ASSERT_TRUE(pumpUntil([&] { return app.notices()->showing(); }));
    EXPECT_EQ(playlists.calls, QStringList{QStringLiteral("toggle:1")});
    EXPECT_EQ(noticeText(), QStringLiteral("At least one playlist must stay active."));
}

TEST_F(HomeScene, TheFocusVisitsTheContentFirstAndEntersTheRailAtTheCurrentDestination)
{
    ASSERT_TRUE(show(routes::settings, 800));
    scene.key(Qt::Key_Tab);
    scene.settle();
    QQuickItem *focused = scene.window->activeFocusItem();
    ASSERT_TRUE(focused);
    QQuickItem *content = scene.item(QStringLiteral("homeContentPanel"));
    bool inContent = false;
    // Climbs from the focused item to the root, since the focus sits on a control deep inside the
    // panel.
    for (QQuickItem *p = focused; p; p = p->parentItem())
        inContent = inContent || p == content;
    EXPECT_TRUE(inContent) << focused->objectName().toStdString();

    scene.key(Qt::Key_Left);
    scene.settle();
    // Preferences is the open destination, so Left must enter the rail at entry 5, whichever entry
    // lies nearest to the focused control.
    EXPECT_EQ(scene.focusName(), QStringLiteral("homeNavRailItem5"));
    scene.key(Qt::Key_Up);
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("homeNavRailItem4"));
    scene.key(Qt::Key_Return);
    scene.settle();
    EXPECT_EQ(navigator->routeNames(), QStringList{routes::controlled});
}

// The compact frame is a plain column: no focus panel or group of its own around the page or
// the bar, and the keys move through the page as on any other; the wide frame keeps both.
TEST_F(HomeScene, TheCompactFrameAddsNoFocusPanelsAndItsPageAnswersTheKeys)
{
    ASSERT_TRUE(show(routes::settings, 500));
    QQuickItem *shell = scene.item(QStringLiteral("homeShell"));
    QQuickItem *holder = scene.item(QStringLiteral("homeBody"));
    ASSERT_TRUE(shell && holder);
    // The shown focus structure of the frame itself, outside the page.
    const auto frameFocusParts = [&] {
        QStringList found;
        // A std::function because the lambda has to call itself. It passes over hidden items and
        // stops at the page holder, so the page's own focus parts are not counted as the frame's.
        // The names it collects tell a failing test what it found.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child == holder || !child->isVisible())
                    continue;
                if (child->inherits("telvora::FocusPanel") || child->inherits("telvora::TvTraversalPolicy"))
                    found << (child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                            : child->objectName());
                walk(child);
            }
        };
        walk(shell);
        return found;
    };
    // Also climbs from the page to the shell, since a panel wrapped around the page would change
    // how the keys move in it.
    for (QQuickItem *p = holder->parentItem(); p && p != shell; p = p->parentItem())
        EXPECT_FALSE(p->inherits("telvora::FocusPanel") || p->inherits("telvora::TvTraversalPolicy"))
            << p->metaObject()->className();
    EXPECT_EQ(frameFocusParts(), QStringList());

    scene.key(Qt::Key_Tab);
    scene.settle();
    const auto inBody = [&] {
        for (QQuickItem *p = scene.window->activeFocusItem(); p; p = p->parentItem())
            if (p == holder)
                return true;
        return false;
    };
    EXPECT_TRUE(inBody()) << scene.focusName().toStdString();

    // The focus is put on a known control, so each arrow has one expected target and the check
    // does not depend on where Tab stopped.
    scene.item(QStringLiteral("themeChoice_light"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Right);
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("themeChoice_dark"));
    scene.key(Qt::Key_Down);
    scene.settle();
    EXPECT_TRUE(scene.focusName().startsWith(QStringLiteral("languageChoice_"))) << scene.focusName().toStdString();
    scene.item(QStringLiteral("languageChoice_en"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Left);
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("languageChoice_fr"));
    scene.key(Qt::Key_Return);
    scene.settle();
    // From here on the texts are French, which does not matter below because items are looked up
    // by name.
    EXPECT_EQ(prefs.getString(QStringLiteral("language_code")), QStringLiteral("fr"));

    // Wider, the page sits in the content panel and Left reaches the rail.
    resize(800);
    // The same walk must now find something, which also shows that the empty result above did not
    // come from a walk that sees nothing.
    EXPECT_NE(frameFocusParts(), QStringList());
    bool inPanel = false;
    for (QQuickItem *p = holder->parentItem(); p; p = p->parentItem())
        inPanel = inPanel || p->objectName() == QLatin1String("homeContentPanel");
    EXPECT_TRUE(inPanel);
    scene.item(QStringLiteral("themeChoice_light"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Left);
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("homeNavRailItem5"));
}

// The compact bottom bar is reached and driven by the keys alone: the arrows go along it and
// OK switches the destination.
TEST_F(HomeScene, TheCompactBottomBarTakesTheKeys)
{
    ASSERT_TRUE(show(routes::settings, 500, 800));
    // The limit of 40 makes a bar that Tab cannot reach fail the assertion below instead of
    // looping for ever.
    for (int i = 0; i < 40 && !scene.focusName().startsWith(QStringLiteral("homeNavBarItem")); ++i) {
        scene.key(Qt::Key_Tab);
        scene.settle();
    }
    ASSERT_TRUE(scene.focusName().startsWith(QStringLiteral("homeNavBarItem"))) << scene.focusName().toStdString();
    // Tab may enter the bar at any item, so the walk with the arrows starts from a fixed one: 5,
    // then 4, then 3, which is Series.
    scene.item(QStringLiteral("homeNavBarItem5"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Left);
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("homeNavBarItem4"));
    scene.key(Qt::Key_Left);
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("homeNavBarItem3"));
    scene.key(Qt::Key_Return);
    scene.settle();
    EXPECT_EQ(navigator->routeNames(), QStringList{routes::series});
}

// Over the home frame a notice stays inside the content: clear of the bottom bar, the rail and
// the signed-in user at the foot of the side panel.
TEST_F(HomeScene, ANoticeStaysClearOfTheNavigation)
{
    // With a user signed in, the side panel has its footer, the part a notice could cover there.
    signIn(QStringLiteral("zoé martin"));
    struct Case {
        int width;
        const char *shot;
    };
    for (const Case &c : {Case{500, "notice-compact"}, Case{800, "notice-rail"}, Case{1400, "notice-side-panel"}}) {
        SCOPED_TRACE(c.width);
        // The message differs in length between the languages, and with it the size of the notice.
        for (const char *code : {"en", "fr"}) {
            language.choose(QString::fromLatin1(code));
            auto table = std::make_shared<AppRouteTable>();
            registerHomeScreens(*table, playlists, auth, *parental);
            navigator = std::make_unique<Navigator>(table);
            app.setNavigator(navigator.get());
            navigator->start(routes::settings);
            // Loaded by hand because show() has no notice bar. The bar is a sibling of the view
            // and follows its top page, as its position depends on that page's content.
            ASSERT_TRUE(scene.load(R"(
                TvTraversalPolicy {
                    anchors.fill: parent
                    NavigatorView { id: view; anchors.fill: parent; navigator: App.navigator }
                }
                NoticeBar { objectName: "noticeBar"; center: App.notices; page: view.topPage }
            )", "import Telvora.Shell\n", c.width, 800));
            scene.settle();
            App::instance()->notices()->showSnack(App::instance()->localizations().tx(
                QStringLiteral("“Sport” is up to date."), QStringLiteral("« Sport » est à jour.")));
            QQuickItem *bar = scene.item(QStringLiteral("noticeBar"));
            QQuickItem *content = scene.item(QStringLiteral("homeContentPanel"));
            ASSERT_TRUE(bar && content);
            ASSERT_TRUE(pumpUntil([&] { return bar->isVisible(); }));
            scene.settle();
            // The two items have different parents, so both rectangles are mapped to scene
            // coordinates before they are compared.
            const QRectF area = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
            const QRectF notice = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
            EXPECT_TRUE(area.contains(notice)) << notice.x() << "," << notice.y() << " " << notice.width() << "x"
                                               << notice.height() << " outside " << area.x() << "," << area.y() << " "
                                               << area.width() << "x" << area.height();
            // Writes a picture only when the variable is set, named by layout and language, such
            // as notice-rail-fr.png; the checks do not depend on it.
            if (const QByteArray dir = qgetenv("TELVORA_SHOT_DIR"); !dir.isEmpty())
                scene.window->grabWindow().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromLatin1(c.shot) +
                                                QLatin1Char('-') + QString::fromLatin1(code) + QStringLiteral(".png"));
            // The notice belongs to App and outlives the scene, so it would still be showing when
            // the next turn adds its own.
            App::instance()->notices()->hideCurrent();
            scene.reset();
        }
    }
}

// Choosing Preferences with OK replaces the whole frame, so nothing holds the focus on the new
// page; Right then enters the settings' list (the content comes first), and from the
// Preferences entry it enters it again, on the rail and on the side panel alike.
TEST_F(HomeScene, RightAfterChoosingPreferencesEntersTheSettingsList)
{
    struct Case {
        int width;
        const char *entry;
    };
    for (const Case &c : {Case{800, "homeNavRailItem"}, Case{1400, "homeSidePanelItem"}}) {
        SCOPED_TRACE(c.width);
        const QString entry = QString::fromLatin1(c.entry);
        ASSERT_TRUE(show(routes::films, c.width, 800));
        scene.item(entry + QLatin1Char('5'))->forceActiveFocus(Qt::TabFocusReason);
        scene.key(Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return shows("settingsScreen"); }));
        scene.settle();
        // Looks the list up again at each call and climbs from the focused item; with nothing
        // focused the answer is false.
        const auto inSettings = [&] {
            QQuickItem *list = scene.item(QStringLiteral("settingsList"));
            for (QQuickItem *p = scene.window->activeFocusItem(); p; p = p->parentItem())
                if (p == list)
                    return true;
            return false;
        };
        scene.key(Qt::Key_Right);
        scene.settle();
        EXPECT_TRUE(inSettings()) << scene.focusName().toStdString();
        // Kept so that the second way in, from the Preferences entry, can be held to the same
        // control.
        const QString first = scene.focusName();

        scene.key(Qt::Key_Left);
        scene.settle();
        EXPECT_EQ(scene.focusName(), entry + QLatin1Char('5'));
        scene.key(Qt::Key_Right);
        scene.settle();
        EXPECT_EQ(scene.focusName(), first);
    }
}

// ---- The import screen

class ImportScene : public HomeScene {
protected:
    // False when either page fails to appear, so tests assert it before touching a field.
    bool open(int width = 800)
    {
        if (!show(routes::settings, width))
            return false;
        navigator->pushNamedRoute(routes::addPlaylist);
        scene.settle();
        return shows("importPlaylistScreen");
    }
};

TEST_F(ImportScene, BusyDisablesEveryButtonAndTheDoneKey)
{
    playlists.isBusy = true;
    ASSERT_TRUE(open());
    EXPECT_FALSE(scene.item(QStringLiteral("connectButton"))->isEnabled());
    // Changing tabs is still possible while busy; the buttons on the second tab are checked after
    // it.
    scene.click(scene.item(QStringLiteral("importTab1")));
    scene.settle();
    EXPECT_FALSE(scene.item(QStringLiteral("importButton"))->isEnabled());
    EXPECT_FALSE(scene.item(QStringLiteral("testLinkButton"))->isEnabled());

    // Both fields are filled so that being busy is the one thing that can stop the Return key from
    // submitting.
    scene.click(input("m3uNameField"));
    type(QStringLiteral("home"));
    scene.click(input("m3uLinkField"));
    type(QStringLiteral("http://h/a.m3u"));
    scene.key(Qt::Key_Return);
    scene.settle();
    EXPECT_TRUE(playlists.calls.isEmpty());

    playlists.isBusy = false;
    // Setting the field tells nobody; the screen enables its buttons again when the signals
    // arrive.
    playlists.publish();
    scene.settle();
    EXPECT_TRUE(scene.item(QStringLiteral("importButton"))->isEnabled());
    // The text typed while busy is still there, so the same key now sends it, recorded as name,
    // then link.
    scene.click(input("m3uLinkField"));
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !playlists.calls.isEmpty(); }));
    EXPECT_EQ(playlists.calls.first(), QStringLiteral("m3u:home|http://h/a.m3u"));
}

TEST_F(ImportScene, ABlankNameShowsNameRequiredAndTypedTextSurvivesATabSwitch)
{
    ASSERT_TRUE(open());
    // The server is filled in and the name left blank, then Connect must stop at the missing name
    // and send nothing.
    scene.click(input("xtreamServerField"));
    type(QStringLiteral("http://h:8000"));
    scene.click(scene.item(QStringLiteral("connectButton")));
    scene.settle();
    // Searched for inside the name field, because the object name is a general one that other
    // fields may use too.
    QQuickItem *error = scene.item(QStringLiteral("xtreamNameField"))->findChild<QQuickItem *>(QStringLiteral("fieldError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("Name required"));
    EXPECT_TRUE(playlists.calls.isEmpty());

    scene.click(scene.item(QStringLiteral("importTab1")));
    scene.settle();
    scene.click(input("m3uLinkField"));
    type(QStringLiteral("http://h/list.m3u"));
    scene.click(scene.item(QStringLiteral("importTab0")));
    scene.settle();
    // Each tab must keep its own text while the other is shown, so both are read back after a
    // switch.
    EXPECT_EQ(input("xtreamServerField")->property("text").toString(), QStringLiteral("http://h:8000"));
    scene.click(scene.item(QStringLiteral("importTab1")));
    scene.settle();
    EXPECT_EQ(input("m3uLinkField")->property("text").toString(), QStringLiteral("http://h/list.m3u"));
}

// The password's eye is reached with Tab from the field and OK shows the password; OK on the
// close button leaves.
TEST_F(ImportScene, ThePasswordsEyeAndTheCloseButtonTakeTheKeys)
{
    ASSERT_TRUE(open());
    QQuickItem *password = scene.item(QStringLiteral("xtreamPasswordInput"));
    ASSERT_TRUE(password);
    scene.click(password);
    type(QStringLiteral("secret"));
    EXPECT_EQ(password->property("echoMode").toInt(), 2); // TextInput.Password
    scene.key(Qt::Key_Tab);
    scene.settle();
    EXPECT_EQ(scene.focusName(), QStringLiteral("xtreamPasswordEye"));
    scene.key(Qt::Key_Return);
    scene.settle();
    EXPECT_EQ(password->property("echoMode").toInt(), 0); // TextInput.Normal
    // Showing the password changes how it is displayed and must leave the text itself as typed.
    EXPECT_EQ(password->property("text").toString(), QStringLiteral("secret"));

    scene.item(QStringLiteral("importCloseButton"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Return);
    // Depth 1 means that the import page is gone and Preferences alone is left.
    ASSERT_TRUE(pumpUntil([&] { return navigator->depth() == 1; }));
}

TEST_F(ImportScene, TheCloseButtonLeavesAndCancelsOnce)
{
    ASSERT_TRUE(open());
    scene.click(scene.item(QStringLiteral("importCloseButton")));
    ASSERT_TRUE(pumpUntil([&] { return playlists.count(QStringLiteral("cancel")) > 0; }));
    // The condition never holds, so this runs the event loop for its whole limit and gives a
    // second cancel time to arrive. The exact list below would then show it.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(navigator->routeNames(), QStringList{routes::settings});
    EXPECT_EQ(playlists.calls, QStringList{QStringLiteral("cancel")});
}

TEST_F(ImportScene, TheTestBoxAndTheImportButtonFollowTheLinkTest)
{
    language.choose(QStringLiteral("fr"));
    ASSERT_TRUE(open());
    scene.click(scene.item(QStringLiteral("importTab1")));
    scene.settle();
    EXPECT_FALSE(shows("m3uTestBox"));
    // Zero is a finished test that found nothing, unlike the empty value before it, so the box
    // must appear. In French it also brings out both wordings: the title has its own phrase for
    // none, while the button says "0 chaînes".
    playlists.tested = 0;
    playlists.publish();
    scene.settle();
    EXPECT_TRUE(shows("m3uTestBox"));
    EXPECT_EQ(scene.item(QStringLiteral("m3uTestTitle"))->property("text").toString(),
              QString::fromUtf8("Aucune chaîne détectée"));
    EXPECT_EQ(scene.item(QStringLiteral("importButton"))->property("text").toString(),
              QString::fromUtf8("Importer 0 chaînes"));
}

// ---- The settings screen

TEST_F(HomeScene, SettingsLanguageSystemRemovesTheStoredCodeAndEnglishStoresEn)
{
    ASSERT_TRUE(show(routes::settings, 1300));
    scene.click(scene.item(QStringLiteral("languageChoice_fr")));
    scene.settle();
    EXPECT_EQ(prefs.getString(QStringLiteral("language_code")), QStringLiteral("fr"));
    // The title changes on the open screen, without loading it again.
    EXPECT_EQ(scene.item(QStringLiteral("settingsTitle"))->property("text").toString(),
              QString::fromUtf8("Préférences"));
    scene.click(scene.item(QStringLiteral("languageChoice_system")));
    scene.settle();
    // Following the system is stored as the absence of the key, so the test asks whether the key
    // exists and not what it reads as.
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("language_code")));
    scene.click(scene.item(QStringLiteral("languageChoice_en")));
    scene.settle();
    EXPECT_EQ(prefs.getString(QStringLiteral("language_code")), QStringLiteral("en"));
}

TEST_F(HomeScene, SettingsSegmentsTakeTheFocusHighlightAndOkChooses)
{
    ASSERT_TRUE(show(routes::settings, 1300));
    QQuickItem *french = scene.item(QStringLiteral("languageChoice_fr"));
    french->forceActiveFocus(Qt::TabFocusReason);
    // The highlight may take a moment to follow the focus, so it is awaited.
    ASSERT_TRUE(pumpUntil([&] { return french->property("highlightShown").toBool(); }));
    EXPECT_FALSE(french->property("selected").toBool()) << "a segment is never the selected row";
    // Select and Return both have to act as OK; the second choice below uses Return.
    scene.key(Qt::Key_Select);
    scene.settle();
    EXPECT_EQ(prefs.getString(QStringLiteral("language_code")), QStringLiteral("fr"));
    // "current" marks the chosen segment, while "selected" stays false even for the focused one.
    EXPECT_TRUE(scene.item(QStringLiteral("languageChoice_fr"))->property("current").toBool());
    scene.item(QStringLiteral("languageChoice_en"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Return);
    scene.settle();
    EXPECT_EQ(prefs.getString(QStringLiteral("language_code")), QStringLiteral("en"));
}

// A playlist card's refresh button is pressed by OK as by a click.
TEST_F(HomeScene, APlaylistCardsRefreshTakesOk)
{
    // One playlist, so that the refresh button's name finds a single card; with several it would
    // have to be looked up inside one card.
    playlists.list = {playlist("1", "Sport", 3)};
    playlists.active = {QStringLiteral("1")};
    ASSERT_TRUE(show(routes::settings, 800));
    QQuickItem *refresh = scene.item(QStringLiteral("playlistCardRefresh"));
    ASSERT_TRUE(refresh);
    refresh->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return playlists.calls.contains(QStringLiteral("refresh:1")); }));
}

TEST_F(HomeScene, SettingsShowsTheAccountCardAndThePlaylistRowsFromTheHolders)
{
    ASSERT_TRUE(show(routes::settings, 800));
    // The starting state is signed out with no playlists, so the later checks show that the screen
    // follows the holders while open.
    EXPECT_FALSE(shows("accountCard"));
    EXPECT_TRUE(shows("noPlaylistRow"));
    EXPECT_FALSE(shows("playlistsNote"));
    EXPECT_FALSE(shows("displaySizeSection"));

    signIn(QStringLiteral("zoé martin"));
    playlists.list = {playlist("1", "Sport", 3), playlist("2", "Films")};
    playlists.active = {QStringLiteral("1")};
    playlists.publish();
    scene.settle();
    EXPECT_TRUE(shows("accountCard"));
    EXPECT_EQ(scene.item(QStringLiteral("accountInitials"))->property("text").toString(), QStringLiteral("ZM"));
    EXPECT_FALSE(shows("noPlaylistRow"));
    // Cards are numbered from 0, so this is the second playlist, the one that is not active.
    EXPECT_TRUE(shows("playlistCard1"));
    EXPECT_TRUE(shows("playlistsNote"));

    // Every card has a delete button of the same name, so it is searched for inside the first
    // card.
    scene.click(scene.item(QStringLiteral("playlistCard0"))->findChild<QQuickItem *>(QStringLiteral("playlistCardDelete")));
    scene.settle();
    // Deleting first pushes a confirmation as a second route, whose title travels in the route's
    // arguments.
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->top()->arguments().value(QStringLiteral("title")).toString(), QStringLiteral("Delete playlist?"));
    auto *confirm = scene.item(QStringLiteral("confirmButton"))->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->property("color").value<QColor>(), app.theme()->error());
}

TEST_F(HomeScene, SettingsScrollsToTheFooterOnSignOutAndBackToTheTopOnTheFirstBlock)
{
    playlists.list = {playlist("1", "Sport", 3), playlist("2", "Films")};
    // The low window makes the settings taller than their list, so there is something to scroll.
    ASSERT_TRUE(show(routes::settings, 800, 480));
    QQuickItem *list = scene.item(QStringLiteral("settingsList"));
    // The furthest contentY can go: 900 of content in a list 400 high ends at 500. It is worked
    // out anew at each call, as the content height may change while the list scrolls.
    const auto end = [&] { return list->property("contentHeight").toDouble() - list->height(); };
    // Without room to scroll, top and bottom would be the same place and the checks below would
    // prove nothing.
    ASSERT_GT(end(), 100);
    scene.item(QStringLiteral("signOutRow"))->forceActiveFocus(Qt::TabFocusReason);
    // Moving the focus is all that starts the scroll. It may take time, so the position is awaited
    // and compared within one pixel.
    ASSERT_TRUE(pumpUntil([&] { return std::abs(list->property("contentY").toDouble() - end()) < 1; }, 2000));
    scene.item(QStringLiteral("themeChoice_dark"))->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(pumpUntil([&] { return list->property("contentY").toDouble() < 1; }, 2000));
}

TEST_F(HomeScene, SettingsOnTelevisionHasTheDisplaySize)
{
    // Set before the page is built. At 1300 the rail also confirms the flag took effect, since
    // that width otherwise gives the side panel.
    setDeviceFlagsForTests(DeviceFlags{.isTvDevice = true});
    ASSERT_TRUE(show(routes::settings, 1300));
    EXPECT_TRUE(shows("displaySizeSection"));
    EXPECT_TRUE(shows("homeNavRail"));
    scene.click(scene.item(QStringLiteral("densityChoice_large")));
    scene.settle();
    EXPECT_EQ(density.densityName(), QStringLiteral("large"));
}

} // namespace
} // namespace telvora::test
