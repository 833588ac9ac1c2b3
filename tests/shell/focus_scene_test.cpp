// The focus layer in real windows driven by real key and mouse events (offscreen).

#include "base/clock.h"
#include "base/platform_services.h"
#include "base/scheduler.h"
#include "shell/app.h"
#include "shell/focus/back_button_marker.h"
#include "shell/focus/focus_highlight_mode.h"
#include "shell/focus/focus_keeper.h"
#include "shell/focus/keyboard_handlers.h"
#include "shell/focus/tap_outside_unfocus.h"
#include "shell/focus/text_field_remote_keys.h"
#include "shell/navigation/app_routes.h"
#include "shell/navigation/navigator.h"
#include "shell/ui/tap_tracker.h"
#include "support/async.h"
#include "support/qml_scene.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;
using telvora::test::runTask;
using telvora::test::waitForFrames;

namespace {

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

class FocusSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App::install(&app);
        setAppScheduler(&scheduler);
        setAppClock(&clock);
        TapTracker::instance().resetForTests();
        FocusHighlightMode::instance().setTraditional(true);
    }
    void TearDown() override
    {
        object.reset();
        engine.reset();
        setDeviceFlagsForTests({});
        setAppScheduler(nullptr);
        setAppClock(nullptr);
        App::install(nullptr);
    }

    // Loads a window whose body is `items`, inside a frame group and a page scope.
    void load(const QByteArray &items, const QByteArray &frame = "TvTraversalPolicy")
    {
        object.reset();
        engine = std::make_unique<QQmlEngine>();
        if (navigator)
            engine->rootContext()->setContextProperty(QStringLiteral("testNavigator"), navigator.get());
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport QtQuick.Window\nimport Telvora.Shell\n"
                          "Window { width: 800; height: 600; visible: true\n"
                              + frame + " { anchors.fill: parent\n"
                              "FocusScope { objectName: \"page\"; anchors.fill: parent; focus: true\n"
                              + items + "\n}}}",
                          QUrl(QStringLiteral("qrc:/focus-scene.qml")));
        object.reset(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(object.get());
        window->requestActivate();
        ASSERT_TRUE(pumpUntil([&] { return window->isActive() && window->isExposed(); }));
    }
    QQuickItem *item(const char *name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }
    QString focusName() const
    {
        QQuickItem *focus = window->activeFocusItem();
        return focus ? focus->objectName() : QString();
    }
    void focusOn(const char *name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name;
        target->forceActiveFocus();
        ASSERT_EQ(focusName(), QString::fromLatin1(name));
    }
    void key(Qt::Key k) { QTest::keyClick(window, k); }
    void keyDown(Qt::Key k) { QTest::keyPress(window, k); }
    void keyUp(Qt::Key k) { QTest::keyRelease(window, k); }
    QPoint centreOf(const char *name) const
    {
        QQuickItem *target = item(name);
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    int count(const char *name, const char *property) const { return item(name)->property(property).toInt(); }

    ManualClock clock;
    ManualScheduler scheduler{&clock};
    App app;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> object;
    QQuickWindow *window = nullptr;
};

// A rail of four entries beside a list of thirty rows: the list keeps the row last used, the
// rail its entry; the selected entry is where the rail is entered the first time.
const QByteArray kRailAndList = R"(
    FocusPanel {
        objectName: "rail"; x: 0; width: 150; height: 600
        allowedDirections: FocusPanel.Up | FocusPanel.Down
        Column {
            Repeater {
                model: 4
                TvFocusable { required property int index; objectName: "rail-" + index
                              width: 150; height: 50; selected: index === 1 }
            }
        }
    }
    FocusPanel {
        objectName: "list"; x: 200; width: 500; height: 300
        allowedDirections: FocusPanel.Up | FocusPanel.Down
        FocusListView {
            objectName: "listView"; anchors.fill: parent
            model: 30
            delegate: TvFocusable { required property int index; objectName: "row-" + index
                                    width: 500; height: 50 }
        }
    }
)";

} // namespace

TEST_F(FocusSceneTest, RailAndListRoundTripRestoresTheRememberedItems)
{
    load(kRailAndList);
    focusOn("row-0");
    key(Qt::Key_Up); // the top of a panel: the key stays in it
    EXPECT_EQ(focusName(), "row-0");
    for (int i = 0; i < 7; ++i)
        key(Qt::Key_Down);
    // Row 7 lay below the viewport: the cache buffer had it made, and the list scrolled to it.
    EXPECT_EQ(focusName(), "row-7");
    EXPECT_GT(item("listView")->property("contentY").toReal(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(focusName(), "rail-1"); // entered at its selected entry, not beside row 7
    key(Qt::Key_Down);
    EXPECT_EQ(focusName(), "rail-2");
    key(Qt::Key_Right);
    EXPECT_EQ(focusName(), "row-7");
    key(Qt::Key_Left);
    EXPECT_EQ(focusName(), "rail-2");
    // The rail's last entry down: nowhere to go, and the key does not leave the rail.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(focusName(), "rail-3");
}

// Entering two panels at once, where only the outer one remembers an item, lands on it.
TEST_F(FocusSceneTest, NestedPanelsOnlyTheOuterRemembers)
{
    load(R"(
        TvFocusable { objectName: "side"; x: 0; y: 100; width: 100; height: 50 }
        FocusPanel {
            objectName: "outer"; x: 200; width: 600; height: 600
            TvFocusable { objectName: "outer-a"; x: 0; y: 0; width: 200; height: 50 }
            FocusPanel {
                objectName: "inner"; y: 100; width: 600; height: 200
                TvFocusable { objectName: "in-0"; x: 0; y: 0; width: 200; height: 50 }
                TvFocusable { objectName: "in-1"; x: 300; y: 0; width: 200; height: 50 }
            }
        }
    )");
    focusOn("outer-a");
    focusOn("side");
    EXPECT_EQ(item("inner")->property("rememberedItem").value<QQuickItem *>(), nullptr);
    key(Qt::Key_Right); // the geometry points at in-0
    EXPECT_EQ(focusName(), "outer-a");
}

// Entering a panel with no memory: its selected item, else its autofocus item, else its
// top-left item.
TEST_F(FocusSceneTest, SelectedOverAutofocusOverTopLeft)
{
    const struct {
        const char *selected;
        const char *autofocus;
        const char *expected;
    } cases[] = {
        {"b", "c", "b"},
        {"", "c", "c"},
        {"", "", "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        load(QByteArray(R"(
            TvFocusable { objectName: "start"; x: 0; y: 250; width: 100; height: 50; focus: true }
            FocusPanel {
                x: 200; width: 400; height: 600
                TvFocusable { objectName: "c"; x: 0; y: 400; width: 100; height: 50;
                              autofocus: "c" === ")") + c.autofocus + R"(" }
                SelectedRowFocus {
                    x: 0; y: 250; width: 100; height: 50
                    selected: "b" === ")" + c.selected + R"("
                    TvFocusable { objectName: "b"; width: 100; height: 50 }
                }
                TvFocusable { objectName: "a"; x: 150; y: 10.4; width: 100; height: 50 }
                TvFocusable { objectName: "a2"; x: 0; y: 12; width: 100; height: 50 }
            }
        )");
        focusOn("start");
        key(Qt::Key_Right);
        EXPECT_EQ(focusName(), QString::fromLatin1(c.expected));
    }
}

// The focus can rest on a scope with nothing focused inside (the route's page holder keeps it
// after a click): the first arrow lands on that scope's top-left item, not in some other scope
// further down the window (a list's rows made by loaders).
TEST_F(FocusSceneTest, FocusedScopeWithNothingInsideIsNothingFocused)
{
    for (const Qt::Key arrow : {Qt::Key_Right, Qt::Key_Down}) {
        SCOPED_TRACE(arrow);
        load(R"(
            FocusPanel {
                x: 200; width: 400; height: 600
                TvFocusable { objectName: "low"; x: 0; y: 300; width: 100; height: 50 }
                TvFocusable { objectName: "top"; x: 0; y: 20; width: 100; height: 50 }
            }
            ListView {
                x: 650; width: 100; height: 600
                model: 3
                delegate: Loader { width: 100; height: 40; sourceComponent: Rectangle { color: "grey" } }
            }
        )");
        focusOn("page");
        key(arrow);
        EXPECT_EQ(focusName().toStdString(), "top");
    }
}

// In a panel, up and down leave a single-line field; a multi-line field keeps them; left and
// right never leave a field through the panel.
TEST_F(FocusSceneTest, SingleLineAndMultiLineFields)
{
    load(R"(
        FocusPanel {
            width: 400; height: 600
            TvFocusable { objectName: "top"; y: 0; width: 300; height: 50 }
            TextField { objectName: "single"; y: 100; width: 300; height: 40; text: "abc" }
            TextArea { objectName: "multi"; y: 200; width: 300; height: 80; text: "one\ntwo" }
            TvFocusable { objectName: "bottom"; y: 400; width: 300; height: 50 }
        }
    )");
    focusOn("single");
    item("single")->setProperty("cursorPosition", 0);
    key(Qt::Key_Left);
    EXPECT_EQ(focusName(), "single");
    key(Qt::Key_Up);
    EXPECT_EQ(focusName(), "top");
    focusOn("single");
    key(Qt::Key_Down);
    EXPECT_EQ(focusName(), "multi");
    item("multi")->setProperty("cursorPosition", 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(focusName(), "multi");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(focusName(), "multi");
}

// OK released before 600 ms selects once, on release; held for 600 ms it runs the long press
// once and the release does nothing. Without a long-press action OK selects on the way down; a
// release without its press selects nothing.
// A right click runs the long-press action, a left click selects.
TEST_F(FocusSceneTest, OkTapHoldAndRightClick)
{
    load(R"(
        TvFocusable {
            objectName: "held"; width: 200; height: 80
            property int selects: 0
            property int longPresses: 0
            onSelect: selects += 1
            onLongPress: longPresses += 1
        }
        TvFocusable {
            objectName: "plain"; y: 200; width: 200; height: 80
            property int selects: 0
            onSelect: selects += 1
        }
    )");
    focusOn("held");
    keyDown(Qt::Key_Return);
    scheduler.advance(std::chrono::milliseconds(599));
    EXPECT_EQ(count("held", "selects"), 0);
    keyUp(Qt::Key_Return);
    EXPECT_EQ(count("held", "selects"), 1);
    scheduler.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(count("held", "longPresses"), 0);

    keyDown(Qt::Key_Enter);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(window, &repeat);
        scheduler.advance(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(count("held", "longPresses"), 1);
    keyUp(Qt::Key_Enter);
    EXPECT_EQ(count("held", "selects"), 1);
    EXPECT_EQ(count("held", "longPresses"), 1);

    focusOn("plain");
    keyDown(Qt::Key_Return);
    EXPECT_EQ(count("plain", "selects"), 1);
    keyUp(Qt::Key_Return);
    EXPECT_EQ(count("plain", "selects"), 1);

    // A press that selected on its way down (and so may have opened a page) ends on another
    // item: its release selects nothing there.
    keyDown(Qt::Key_Return);
    EXPECT_EQ(count("plain", "selects"), 2);
    focusOn("held");
    keyUp(Qt::Key_Return);
    EXPECT_EQ(count("held", "selects"), 1);

    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centreOf("held"));
    EXPECT_EQ(count("held", "longPresses"), 2);
    EXPECT_EQ(count("held", "selects"), 1);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf("held"));
    EXPECT_EQ(count("held", "selects"), 2);
    EXPECT_EQ(count("held", "longPresses"), 2);
}

// The highlight follows the focus and the mode: keys show it, a pointer hides it, television
// devices keep it.
TEST_F(FocusSceneTest, HighlightFollowsFocusAndMode)
{
    FocusHighlightMode::registerGlobal();
    load(R"(
        TvFocusable { objectName: "a"; width: 200; height: 80 }
        TvFocusable { objectName: "b"; y: 200; width: 200; height: 80 }
    )");
    focusOn("a");
    key(Qt::Key_Down);
    EXPECT_TRUE(item("b")->property("highlightShown").toBool());
    EXPECT_FALSE(item("a")->property("highlightShown").toBool());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(700, 500));
    EXPECT_FALSE(item("b")->property("highlightShown").toBool());
    FocusHighlightMode::instance().setForceTraditional(true);
    EXPECT_TRUE(item("b")->property("highlightShown").toBool());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(700, 500));
    EXPECT_TRUE(item("b")->property("highlightShown").toBool());
    FocusHighlightMode::instance().setForceTraditional(false);
}

// On a television device the arrows leave a field only past its text's ends, up and down only a
// single-line field, and OK moves down (or on, when nothing is below).
TEST_F(FocusSceneTest, TelevisionFieldKeys)
{
    setDeviceFlagsForTests({true, false, false});
    load(R"(
        TextFieldRemoteKeys {
            anchors.fill: parent
            TvFocusable { objectName: "left"; x: 0; y: 100; width: 100; height: 40 }
            TextField { objectName: "field"; x: 200; y: 100; width: 300; height: 40; text: "abc" }
            TvFocusable { objectName: "right"; x: 600; y: 100; width: 100; height: 40 }
            TvFocusable { objectName: "below"; x: 200; y: 200; width: 300; height: 40 }
            TextArea { objectName: "notes"; x: 200; y: 300; width: 300; height: 80; text: "one\ntwo" }
            TextField { objectName: "last"; x: 200; y: 450; width: 300; height: 40 }
        }
    )");
    QQuickItem *field = item("field");
    const struct {
        int cursor;
        bool selectAll;
        Qt::Key key;
        const char *expected;
    } cases[] = {
        {0, false, Qt::Key_Left, "left"},
        {1, false, Qt::Key_Left, "field"},
        {0, true, Qt::Key_Left, "field"},
        {3, false, Qt::Key_Right, "right"},
        {2, false, Qt::Key_Right, "field"},
        {3, true, Qt::Key_Right, "field"},
        {1, false, Qt::Key_Down, "below"},
        {1, false, Qt::Key_Return, "below"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at " << c.cursor << (c.selectAll ? " selected" : ""));
        focusOn("field");
        field->setProperty("cursorPosition", c.cursor);
        if (c.selectAll)
            QMetaObject::invokeMethod(field, "selectAll");
        key(c.key);
        EXPECT_EQ(focusName(), QString::fromLatin1(c.expected));
    }
    focusOn("notes");
    item("notes")->setProperty("cursorPosition", 0);
    key(Qt::Key_Down);
    EXPECT_EQ(focusName(), "notes");
    // Nothing below the last field: OK goes on to the next item in reading order (the first).
    focusOn("last");
    key(Qt::Key_Return);
    EXPECT_EQ(focusName(), "left");
    // On other devices the field keeps the arrows.
    setDeviceFlagsForTests({});
    focusOn("field");
    field->setProperty("cursorPosition", 0);
    key(Qt::Key_Left);
    EXPECT_EQ(focusName(), "field");
}

// A focused button is disabled and the focus then falls into a text field: the field does not
// keep it, and the button gets it back at the first 150 ms tick after it is enabled again.
TEST_F(FocusSceneTest, TextFieldGuardGivesTheFocusBack)
{
    load(R"(
        FocusKeeper {
            objectName: "keeper"; anchors.fill: parent
            TvFocusable { objectName: "button"; width: 200; height: 50 }
            TextField { objectName: "field"; y: 100; width: 300; height: 40 }
        }
    )");
    focusOn("button");
    item("button")->setEnabled(false);
    item("field")->forceActiveFocus();
    EXPECT_FALSE(item("field")->hasActiveFocus());
    EXPECT_TRUE(item("keeper")->property("guardRunning").toBool());
    scheduler.advance(std::chrono::milliseconds(150 * 10));
    EXPECT_EQ(focusName(), "page");
    item("button")->setEnabled(true);
    scheduler.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(focusName(), "button");
    EXPECT_FALSE(item("keeper")->property("guardRunning").toBool());

    // A field the user focuses while the button can take focus keeps it.
    item("field")->forceActiveFocus();
    EXPECT_EQ(focusName(), "field");
}

// On a television device a lost focus comes back two frames later to the item nearest the
// one that had it; not within 800 ms of a click.
TEST_F(FocusSceneTest, RescueLandsOnTheNearestItemButNotAfterAClick)
{
    setDeviceFlagsForTests({true, false, false});
    load(R"(
        FocusKeeper {
            anchors.fill: parent
            BackButtonMarker { x: 0; y: 0; width: 100; height: 50
                TvFocusable { objectName: "back"; width: 100; height: 50 } }
            TvFocusable { objectName: "far"; x: 200; y: 100; width: 100; height: 50 }
            TvFocusable { objectName: "gone"; x: 200; y: 400; width: 100; height: 50 }
            TvFocusable { objectName: "near"; x: 350; y: 400; width: 100; height: 50 }
        }
    )");
    focusOn("gone");
    item("gone")->setVisible(false);
    EXPECT_EQ(focusName(), "page");
    ASSERT_TRUE(pumpUntil([&] { return focusName() == "near"; }, 3000));

    // A click on empty space, then the focused item goes: the focus stays lost.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(700, 580));
    item("near")->setVisible(false);
    EXPECT_EQ(focusName(), "page");
    // A rescue would come two frames after the loss.
    ASSERT_TRUE(waitForFrames(window, 3));
    EXPECT_EQ(focusName(), "page");
    // 800 ms later a new loss is rescued again.
    clock.advanceMillis(800);
    item("gone")->setVisible(true);
    focusOn("gone");
    item("gone")->setVisible(false);
    ASSERT_TRUE(pumpUntil([&] { return focusName() == "far"; }, 3000));
}

namespace {

// Pages with a ScreenBody and the counts of an open film and series screen; one can refuse to
// leave.
class ScreenBodyTest : public FocusSceneTest {
protected:
    void SetUp() override
    {
        FocusSceneTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString page = dir.filePath(QStringLiteral("BodyPage.qml"));
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(
            import QtQuick
            import Telvora.Shell
            ScreenBody {
                id: body
                objectName: "body:" + route.name
                property bool allowLeave: true
                canLeave: function() { return body.allowLeave }
            }
        )");
        file.close();
        QFile dialog(dir.filePath(QStringLiteral("PlainDialog.qml")));
        ASSERT_TRUE(dialog.open(QIODevice::WriteOnly));
        dialog.write("import QtQuick\nItem { objectName: \"plainDialog\"; width: 100; height: 100\n"
                     "property var route; property var navigator }\n");
        dialog.close();
        auto table = std::make_shared<AppRouteTable>();
        table->setScreen(routes::settings, {QUrl::fromLocalFile(page), RouteKind::standard, {}});
        table->setScreen(routes::controlled, {QUrl::fromLocalFile(page), RouteKind::standard, {}});
        navigator = std::make_unique<Navigator>(table);
        navigator->start(routes::categories);
        load("NavigatorView { anchors.fill: parent; navigator: testNavigator }", "Item");
    }
    void TearDown() override
    {
        object.reset();
        engine.reset();
        navigator->clear();
        navigator.reset();
        FocusSceneTest::TearDown();
    }
    QQuickItem *body(const char *route) const
    {
        return findItem(window->contentItem(), QStringLiteral("body:") + QString::fromLatin1(route));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ScreenBodyTest, EscapePopsOnlyTheTopPageUnlessADialogOrCanLeaveStopsIt)
{
    const int handlersBefore = KeyboardHandlers::of(window).count();
    navigator->pushNamedRoute(routes::settings);
    navigator->pushNamedRoute(routes::controlled);
    ASSERT_TRUE(pumpUntil([&] { return body("/controlled") && body("/settings"); }));
    EXPECT_EQ(KeyboardHandlers::of(window).count(), handlersBefore + 2);

    // The top page refuses: nothing is popped, and the page below does not go either.
    body("/controlled")->setProperty("allowLeave", false);
    key(Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 3);
    body("/controlled")->setProperty("allowLeave", true);

    // A dialog over the top page: its route is not the top one.
    auto dialog = navigator->showDialog(QUrl::fromLocalFile(dir.filePath(QStringLiteral("PlainDialog.qml"))));
    ASSERT_TRUE(pumpUntil([&] { return findItem(window->contentItem(), QStringLiteral("plainDialog")); }));
    key(Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 4);
    navigator->pop();
    runTask(std::move(dialog));

    key(Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 2);
    ASSERT_TRUE(pumpUntil([&] { return !body("/controlled"); }));
    EXPECT_EQ(KeyboardHandlers::of(window).count(), handlersBefore + 1);

    key(Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 1);
    ASSERT_TRUE(pumpUntil([&] { return !body("/settings"); }));
    EXPECT_EQ(KeyboardHandlers::of(window).count(), handlersBefore);
}

// A list of 64-pixel rows opened at its current row: the row is centred, then focused; a
// current row near the end stops at the end of the list.
TEST_F(FocusSceneTest, ListOpensCentredOnItsCurrentRow)
{
    const struct {
        int current;
        qreal contentY;
    } cases[] = {{40, 40 * 64 - (320 - 64) / 2.0}, {98, 100 * 64 - 320}, {1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current);
        load(QByteArray(R"(
            FocusListView {
                id: channels; objectName: "channels"; width: 400; height: 320
                model: 100
                delegate: TvFocusable { required property int index; objectName: "channel-" + index
                                        width: 400; height: 64 }
            }
            CurrentRowOpening { list: channels; currentIndex: )") + QByteArray::number(c.current) + " }");
        const QString row = QStringLiteral("channel-%1").arg(c.current);
        ASSERT_TRUE(pumpUntil([&] { return focusName() == row; }, 3000));
        EXPECT_DOUBLE_EQ(item("channels")->property("contentY").toReal(), c.contentY);
    }
}

// A row that holds two buttons: right goes into the row to its left-most button, left comes
// back to the button on the left and then to the row.
TEST_F(FocusSceneTest, InnerMovesInAGroup)
{
    load(R"(
        FocusPanel {
            width: 800; height: 600
            TvFocusable {
                objectName: "row"; width: 600; height: 60
                TvFocusable { objectName: "play"; x: 400; width: 80; height: 60 }
                TvFocusable { objectName: "more"; x: 500; width: 80; height: 60 }
            }
            TvFocusable { objectName: "next"; y: 100; width: 600; height: 60 }
        }
    )");
    focusOn("row");
    key(Qt::Key_Right);
    EXPECT_EQ(focusName(), "play");
    key(Qt::Key_Right); // play has nothing inside; the panel moves right among the candidates
    EXPECT_EQ(focusName(), "more");
    key(Qt::Key_Left);
    EXPECT_EQ(focusName(), "play");
    key(Qt::Key_Left);
    EXPECT_EQ(focusName(), "row");
    key(Qt::Key_Down);
    EXPECT_EQ(focusName(), "next");
}

// Tab visits the parts of an ordered group by their order, then in reading order; Backtab goes
// back.
TEST_F(FocusSceneTest, TabFollowsGroupOrderThenReadingOrder)
{
    load(R"(
        TvTraversalPolicy {
            ordered: true; anchors.fill: parent
            TvTraversalPolicy {
                order: 1; x: 0; width: 150; height: 600
                TvFocusable { objectName: "nav-0"; width: 150; height: 50 }
                TvFocusable { objectName: "nav-1"; y: 60; width: 150; height: 50 }
            }
            TvTraversalPolicy {
                order: 0; x: 200; width: 600; height: 600
                TvFocusable { objectName: "content-1"; x: 200; y: 100; width: 100; height: 50 }
                TvFocusable { objectName: "content-0"; x: 0; y: 100.3; width: 100; height: 50 }
            }
        }
    )");
    focusOn("content-0");
    const char *forward[] = {"content-1", "nav-0", "nav-1", "content-0"};
    for (const char *name : forward) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(), QString::fromLatin1(name));
    }
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusName(), "nav-1");
}

// With nothing focused, Right and Down land where Tab would: the part of lowest order first
// (the content right of the navigation), else the top-left item. Left and Up land on the
// top-left item, through its panel (the navigation's selected entry).
TEST_F(FocusSceneTest, FirstArrowWithNothingFocusedLandsWhereTabWould)
{
    const QByteArray ordered = R"(
        TvTraversalPolicy {
            ordered: true; anchors.fill: parent
            TvTraversalPolicy {
                order: 1; x: 0; width: 150; height: 600
                FocusPanel {
                    anchors.fill: parent
                    TvFocusable { objectName: "nav-0"; width: 150; height: 50 }
                    TvFocusable { objectName: "nav-1"; y: 60; width: 150; height: 50; selected: true }
                }
            }
            TvTraversalPolicy {
                order: 0; x: 200; width: 600; height: 600
                TvFocusable { objectName: "content-1"; x: 200; y: 100; width: 100; height: 50 }
                TvFocusable { objectName: "content-0"; x: 0; y: 100; width: 100; height: 50 }
            }
        }
    )";
    const QByteArray plain = R"(
        TvFocusable { objectName: "right"; x: 300; y: 10; width: 100; height: 50 }
        TvFocusable { objectName: "left"; x: 10; y: 10.3; width: 100; height: 50 }
        TvFocusable { objectName: "below"; x: 0; y: 100; width: 100; height: 50 }
    )";
    struct Case {
        const QByteArray *scene;
        Qt::Key key;
        const char *landing;
    };
    const Case cases[] = {
        {&ordered, Qt::Key_Right, "content-0"}, {&ordered, Qt::Key_Down, "content-0"},
        {&ordered, Qt::Key_Left, "nav-1"},      {&ordered, Qt::Key_Up, "nav-1"},
        {&plain, Qt::Key_Right, "left"},        {&plain, Qt::Key_Up, "left"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.landing);
        load(*c.scene);
        ASSERT_EQ(focusName(), "page");
        key(c.key);
        EXPECT_EQ(focusName(), c.landing);
    }
}

// A tap outside a focused field ends its editing; a drag that ends outside does not.
TEST_F(FocusSceneTest, TapOutsideUnfocusesAFieldOnlyOnATap)
{
    load(R"(
        TapOutsideUnfocus {
            anchors.fill: parent
            TextField { objectName: "field"; x: 100; y: 100; width: 300; height: 40 }
        }
    )");
    focusOn("field");
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 418));
    EXPECT_EQ(focusName(), "field");
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 417));
    EXPECT_EQ(focusName(), "page");

    // A screen about to navigate drops the field's focus.
    focusOn("field");
    dropTextFocus(window);
    EXPECT_EQ(focusName(), "page");
}

// A dialog closes on a television device, and the page under it has no remembered position:
// its top-most, left-most item gets the focus, but never its Back button.
TEST_F(FocusSceneTest, RescueWithoutMemoryAvoidsTheBackButton)
{
    setDeviceFlagsForTests({true, false, false});
    load(R"(
        FocusKeeper {
            anchors.fill: parent
            BackButtonMarker { width: 100; height: 50
                TvFocusable { objectName: "back"; width: 100; height: 50 } }
            TvFocusable { objectName: "second"; x: 300; y: 100.4; width: 100; height: 50 }
            TvFocusable { objectName: "first"; x: 200; y: 99.6; width: 100; height: 50 }
            FocusScope {
                objectName: "dialog"; anchors.fill: parent; z: 10
                TvFocusable { objectName: "ok"; x: 300; y: 300; width: 100; height: 50 }
            }
        }
    )");
    focusOn("ok");
    item("dialog")->setVisible(false);
    ASSERT_TRUE(pumpUntil([&] { return focusName() == "first"; }, 3000));
}

// Every handler of the window sees every key, in the order they were added, even after one has
// taken it; a key taken by any of them never reaches the focused item.
TEST_F(FocusSceneTest, WindowKeyHandlersAllSeeEveryKey)
{
    load(R"(
        TvFocusable { objectName: "item"; width: 100; height: 50
                      property int selects: 0; onSelect: selects += 1 }
    )");
    focusOn("item");
    QStringList seen;
    KeyboardHandlers &handlers = KeyboardHandlers::of(window);
    const quint64 first = handlers.add([&](const QKeyEvent &e) {
        seen << QStringLiteral("first %1").arg(e.type() == QEvent::KeyPress ? "down" : "up");
        return e.key() == Qt::Key_Return;
    });
    const quint64 second = handlers.add([&](const QKeyEvent &e) {
        seen << QStringLiteral("second %1").arg(e.type() == QEvent::KeyPress ? "down" : "up");
        return false;
    });
    key(Qt::Key_Return);
    EXPECT_EQ(seen, QStringList({"first down", "second down", "first up", "second up"}));
    EXPECT_EQ(count("item", "selects"), 0);
    handlers.remove(first);
    key(Qt::Key_Return);
    EXPECT_EQ(count("item", "selects"), 1);
    handlers.remove(second);
}

// The player's request for the focus lands after the next frame, and only on an item still
// shown then.
TEST_F(FocusSceneTest, FocusRequestAfterTheNextFrame)
{
    load(R"(
        TvFocusable { id: player; objectName: "player"; width: 200; height: 100 }
        TvFocusable { id: hidden; objectName: "hidden"; y: 200; width: 200; height: 100 }
        TvFocusable { objectName: "other"; y: 400; width: 200; height: 100; focus: true }
        Component.onCompleted: {
            Focus.requestFocusAfterFrame(player);
            Focus.requestFocusAfterFrame(hidden);
            hidden.visible = false;
        }
    )");
    ASSERT_TRUE(pumpUntil([&] { return focusName() == "player"; }, 3000));
    // The hidden item's request, made with the player's, has had its frame too.
    ASSERT_TRUE(waitForFrames(window, 2));
    EXPECT_EQ(focusName(), "player");
}
