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
    appearance.setReducedMotionForTests(true);
    app.setSystemAppearance(&appearance);
    ASSERT_TRUE(scene.load(R"(
        LoadingSpinner { objectName: "spinner" }
    )"));
    QObject *mark = scene.item(QStringLiteral("spinnerMark"));
    ASSERT_TRUE(mark);
    EXPECT_DOUBLE_EQ(mark->property("progress").toDouble(), 0.8);
    telvora::test::waitForFrames(scene.window, 3);
    EXPECT_DOUBLE_EQ(mark->property("progress").toDouble(), 0.8) << "the mark stands still";

    appearance.setReducedMotionForTests(false);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(mark->property("progress").toDouble() - 0.8) > 0.01; }))
        << "the cycle starts again";
    app.setSystemAppearance(nullptr);
}

TEST_F(DisplayElementsScene, AStatusViewMadeFailedGivesRetryTheFocus)
{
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
    scene.key(Qt::Key_Return);
    EXPECT_EQ(windowCount("retries"), 1);
}
