// The category order screen driven offscreen by real keys and a real drag.

#include "fake_order_source.h"
#include "library/category_order_screen_state.h"
#include "shell/shell_scene_fixture.h"
#include "shell/ui/tap_tracker.h"

#include <QKeyEvent>
#include <QTest>

#include <cmath>

using namespace telvora;
using namespace telvora::test;

namespace {

const QByteArray kScreen = R"(
    TvTraversalPolicy {
        anchors.fill: parent
        FocusScope {
            anchors.fill: parent
            focus: true
            CategoryOrderScreen { objectName: "screen"; anchors.fill: parent; route: null; navigator: null; source: null }
        }
    }
)";

class CategoryOrderScene : public ShellSceneTest {
protected:
    void SetUp() override
    {
        ShellSceneTest::SetUp();
        TapTracker::registerGlobal();
        TapTracker::instance().resetForTests();
    }
    void show(const QString &firstRow = QStringLiteral("A"), int width = 1000, int height = 700)
    {
        ASSERT_TRUE(scene.load(kScreen, "import Telvora.Shell\nimport Telvora.Library\n", width, height));
        scene.item("screen")->setProperty("source", QVariant::fromValue<QObject *>(&source));
        ASSERT_TRUE(pumpUntil([&] { return scene.focusName() == QStringLiteral("orderRow:") + firstRow; }));
    }
    // Keys after the last pointer-down are not taken for a pointer's.
    void keysFromNowOn() { clock.advanceMillis(1'000); }
    QPoint centreOf(const QString &name) const
    {
        QQuickItem *target = scene.item(name);
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    QString grabbed() const
    {
        auto *state = scene.item("screen")->findChild<CategoryOrderScreenState *>();
        return state ? state->property("grabbed").toString() : QString();
    }

    FakeOrderSource source;
};

TEST_F(CategoryOrderScene, KeysGrabMoveAndCancelAndShiftMovesWithoutGrabbing)
{
    show();
    keysFromNowOn();
    scene.key(Qt::Key_Down);
    EXPECT_EQ(scene.focusName(), "orderRow:B");
    scene.key(Qt::Key_Return);
    EXPECT_EQ(grabbed(), "B");
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Down);
    scene.settle();
    EXPECT_EQ(source.shown(), "ACDBE");
    EXPECT_EQ(scene.focusName(), "orderRow:B");
    // Up held: its repeats move the row on.
    QTest::keyPress(scene.window, Qt::Key_Up);
    for (int repeat = 0; repeat < 2; ++repeat) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(scene.window, &event);
    }
    QTest::keyRelease(scene.window, Qt::Key_Up);
    EXPECT_EQ(source.shown(), "BACDE");

    // Escape puts back the order of the grab (none was stored: the automatic one) and stays.
    scene.key(Qt::Key_Escape);
    scene.settle();
    EXPECT_EQ(grabbed(), "");
    EXPECT_EQ(source.shown(), "ABCDE");
    EXPECT_TRUE(scene.item("screen")->isVisible());
    EXPECT_EQ(scene.focusName(), "orderRow:B");

    QTest::keyClick(scene.window, Qt::Key_Down, Qt::ShiftModifier);
    scene.settle();
    EXPECT_EQ(source.shown(), "ACBDE");
    EXPECT_EQ(grabbed(), "");
    EXPECT_EQ(scene.focusName(), "orderRow:B");
}

TEST_F(CategoryOrderScene, DragByTheHandleAndTapsAndTheTopButton)
{
    show();
    const QPoint from = centreOf("handle:E");
    const QPoint to(from.x(), centreOf("handle:A").y());
    QTest::mousePress(scene.window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(scene.window, from + (to - from) * step / 8);
    QTest::mouseRelease(scene.window, Qt::LeftButton, {}, to);
    scene.settle();
    EXPECT_EQ(source.shown(), "EABCD");
    EXPECT_EQ(source.saves.size(), 1);

    // A tap on a row moves it to the top; on the first row it does nothing.
    scene.click(scene.item("orderRow:C"));
    scene.settle();
    EXPECT_EQ(source.shown(), "CEABD");
    scene.click(scene.item("orderRow:C"));
    EXPECT_EQ(source.saves.size(), 2);

    // The top button hands the focus to the category that followed.
    scene.click(scene.item("to the top: A"));
    ASSERT_TRUE(pumpUntil([&] { return scene.focusName() == "to the top: B"; }));
    EXPECT_EQ(source.shown(), "ACEBD");
}

// A grabbed row moved by the keys past the list's edge is scrolled back into view, at the
// bottom edge going down and at the top edge going up, and keeps the focus.
TEST_F(CategoryOrderScene, AMovedRowIsScrolledIntoViewAtTheEdgeItMovesTo)
{
    source.names.clear();
    for (int i = 0; i < 30; ++i)
        source.names.append(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')));
    show(QStringLiteral("R00"), 1000, 420);
    keysFromNowOn();
    scene.key(Qt::Key_Return);
    ASSERT_EQ(grabbed(), "R00");
    QQuickItem *list = scene.item("orderList");
    ASSERT_TRUE(list);
    // The moved row's place inside the list's visible area.
    const auto place = [&] {
        QQuickItem *row = scene.item("orderRow:R00");
        return row ? row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height())) : QRectF();
    };
    const auto inView = [&] {
        const QRectF r = place();
        return r.isValid() && r.top() >= -0.5 && r.bottom() <= list->height() + 0.5;
    };
    for (int step = 0; step < 20; ++step) {
        scene.key(Qt::Key_Down);
        ASSERT_TRUE(pumpUntil(inView)) << "down " << step;
    }
    EXPECT_EQ(source.shown().left(3), "R01");
    EXPECT_GT(list->property("contentY").toDouble(), 0);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(place().bottom() - list->height()) < 1; })) << place().bottom();

    for (int step = 0; step < 19; ++step) {
        scene.key(Qt::Key_Up);
        ASSERT_TRUE(pumpUntil(inView)) << "up " << step;
    }
    EXPECT_TRUE(pumpUntil([&] { return std::abs(place().top()) < 1; })) << place().top();
    EXPECT_EQ(scene.focusName(), "orderRow:R00");
    EXPECT_EQ(grabbed(), "R00");
}

// Without a pointer: Right reaches a row's "Move to top", whose OK moves the row without
// grabbing it; Up from the first row reaches Reset and back, and OK presses them.
TEST_F(CategoryOrderScene, TheTopButtonsResetAndBackAnswerTheKeys)
{
    source.pinned = {"E"};
    show("E");
    keysFromNowOn();
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Down);
    ASSERT_EQ(scene.focusName(), "orderRow:B");
    scene.key(Qt::Key_Right);
    ASSERT_EQ(scene.focusName(), "to the top: B");
    scene.key(Qt::Key_Return);
    EXPECT_EQ(source.shown(), "BEACD");
    EXPECT_EQ(grabbed(), "");
    // The moved row's button goes disabled and the focus rests on its row until the loop runs
    // again and hands it to the next row's button: let it, as a user's next key would.
    scene.settle();
    EXPECT_FALSE(scene.focusName().startsWith("orderRow:")) << "OK never reached a row";
    EXPECT_EQ(scene.focusName(), "to the top: C") << "a second OK pulls up the row that followed";
    scene.item("orderRow:C")->forceActiveFocus();
    scene.key(Qt::Key_Right);
    ASSERT_EQ(scene.focusName(), "to the top: C");
    scene.key(Qt::Key_Select);
    EXPECT_EQ(source.shown(), "CBEAD");
    EXPECT_EQ(grabbed(), "");
    scene.settle();

    // To the bar: Up from the first row reaches Reset, Left the back arrow, Down the list again.
    scene.item("orderRow:C")->forceActiveFocus();
    scene.key(Qt::Key_Up);
    ASSERT_EQ(scene.focusName(), "reset");
    scene.key(Qt::Key_Left);
    EXPECT_EQ(scene.focusName(), "back");
    scene.key(Qt::Key_Right);
    ASSERT_EQ(scene.focusName(), "reset");
    scene.key(Qt::Key_Return);
    EXPECT_EQ(source.saves.last(), QStringList());
    EXPECT_EQ(source.shown(), "ABCDE");
    scene.key(Qt::Key_Down);
    EXPECT_EQ(scene.focusName(), "orderRow:A");
}

TEST_F(CategoryOrderScene, ResetAndTheEmptyText)
{
    source.pinned = {"D"};
    show("D");
    EXPECT_EQ(source.shown(), "DABCE");
    scene.click(scene.item("reset"));
    EXPECT_EQ(source.saves.value(0), QStringList());
    EXPECT_EQ(source.shown(), "ABCDE");
    EXPECT_FALSE(scene.item("noCategories")->isVisible());
    source.names.clear();
    emit source.changed();
    scene.settle();
    EXPECT_TRUE(scene.item("noCategories")->isVisible());
}

} // namespace
