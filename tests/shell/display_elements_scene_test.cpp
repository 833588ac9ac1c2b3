// The spinner and the status view offscreen: reduced motion and the Retry button's focus.

#include "shell/theme.h"
#include "shell_scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace telvora;
using telvora::test::pumpUntil;

namespace {

class DisplayElementsScene : public telvora::test::ShellSceneTest {};

} // namespace

TEST_F(DisplayElementsScene, ReducedMotionHoldsTheSpinnerOnTheFilledMarkUntilItEnds)
{
    SystemAppearance appearance;
    // Set before the scene loads, so the spinner is created with motion already reduced and has no
    // running cycle to stop first.
    appearance.setReducedMotionForTests(true);
    app.setSystemAppearance(&appearance);
    ASSERT_TRUE(scene.load(R"(
        LoadingSpinner { objectName: "spinner" }
    )"));
    QObject *mark = scene.item(QStringLiteral("spinnerMark"));
    ASSERT_TRUE(mark);
    EXPECT_DOUBLE_EQ(mark->property("progress").toDouble(), 0.8);
    // A single reading could match by chance in mid-cycle; three rendered frames give a running
    // animation time to move the mark.
    telvora::test::waitForFrames(scene.window, 3);
    EXPECT_DOUBLE_EQ(mark->property("progress").toDouble(), 0.8) << "the mark stands still";

    appearance.setReducedMotionForTests(false);
    // The distance from 0.8 is taken in both directions, since the restarted cycle may be found at
    // a point before or after it.
    EXPECT_TRUE(pumpUntil([&] { return std::abs(mark->property("progress").toDouble() - 0.8) > 0.01; }))
        << "the cycle starts again";
    // The app outlives this test's local appearance, so the pointer is withdrawn before that
    // object goes out of scope.
    app.setSystemAppearance(nullptr);
}

TEST_F(DisplayElementsScene, AStatusViewMadeFailedGivesRetryTheFocus)
{
    // The view is made by make() once the window is up, so Retry has to take the focus as a late
    // arrival and not as part of the first load.
    ASSERT_TRUE(scene.load(R"(
        property int retries: 0
        Component {
            id: failed
            StatusView { objectName: "status"; width: 400; height: 300; message: "Failed" }
        }
        Item { id: holder; anchors.fill: parent }
        function make() { failed.createObject(holder, { onRetry: function () { ++retries } }) }
    )"));
    QMetaObject::invokeMethod(scene.object.get(), "make");
    QQuickItem *retry = scene.item(QStringLiteral("statusRetry"));
    ASSERT_TRUE(retry);
    ASSERT_TRUE(pumpUntil([&] { return retry->hasActiveFocus(); }));
    // The key goes to whatever holds the focus, so a count of 1 shows that Retry itself received
    // it and fired once.
    scene.key(Qt::Key_Return);
    EXPECT_EQ(windowCount("retries"), 1);
}

// A slot's object whose own handler changes the slot's component (a tapped search result that is
// recorded, so the rows are made again) finishes its handler; the slot then holds the new object.
TEST_F(DisplayElementsScene, ASlotsObjectMayReplaceItselfFromItsOwnHandler)
{
    // The counter is raised after the component is swapped, so it reaches 1 only if the MouseArea
    // outlives the assignment made in its own handler.
    ASSERT_TRUE(scene.load(R"(
        property int after: 0
        Component {
            id: first
            MouseArea {
                objectName: "firstMade"
                width: 200; height: 50
                onClicked: { slot.sourceComponent = second; after = after + 1 }
            }
        }
        Component { id: second; Item { objectName: "secondMade"; width: 200; height: 60 } }
        ComponentSlot { id: slot; objectName: "slot"; width: 200; sourceComponent: first }
    )"));
    QQuickItem *made = scene.item(QStringLiteral("firstMade"));
    ASSERT_TRUE(made);
    scene.click(made);
    scene.settle();
    EXPECT_EQ(windowCount("after"), 1) << "the handler ran to its end";
    EXPECT_FALSE(scene.item(QStringLiteral("firstMade")));
    ASSERT_TRUE(scene.item(QStringLiteral("secondMade")));
    // The slot declares no height: 60 comes from the second object, where the first one was 50.
    EXPECT_EQ(scene.item(QStringLiteral("slot"))->height(), 60);
}
