// The busy buttons drawn offscreen: the spinner that stands for the label while a request runs.

#include "shell/shell_scene_fixture.h"
#include "shell/theme.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cstdlib>

namespace telvora::test {
namespace {

class BusyButtonsScene : public ShellSceneTest {
protected:
    void SetUp() override
    {
        ShellSceneTest::SetUp();
        // The mark stands still, at the phase the test gives it.
        appearance.setReducedMotionForTests(true);
        app.setSystemAppearance(&appearance);
    }
    void TearDown() override
    {
        scene.reset();
        app.setSystemAppearance(nullptr);
        ShellSceneTest::TearDown();
    }
    SystemAppearance appearance;
};

// Pixels of the rectangle within a small distance of the colour.
int pixelsNear(const QImage &image, const QRect &rect, const QColor &colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

// While the letter is drawn and while the mark stands filled, the spinner shows in the colour of
// the button's label, which stands out from the button's own fill.
TEST_F(BusyButtonsScene, TheSpinnerIsDrawnInTheLabelsColour)
{
    const char *buttons[] = {
        R"(BusyButton { objectName: "button"; width: 300; busy: true; text: "Connect" })",
        R"(GoogleButton { objectName: "button"; width: 300; busy: true })",
    };
    // Two thirds of the letter's first strokes; the filled mark.
    const double phases[] = {0.3, 0.8};
    for (const char *button : buttons) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(scene.load(QByteArray(R"(
            Rectangle {
                anchors.fill: parent
                color: App.theme.background
                Column { x: 20; y: 20; )") + button + " } }",
                               "import Telvora.Shell\nimport Telvora.Account\n", 400, 120));
        QQuickItem *item = scene.item(QStringLiteral("button"));
        QQuickItem *mark = scene.item(QStringLiteral("spinnerMark"));
        ASSERT_TRUE(item && mark);
        ASSERT_TRUE(mark->isVisible());
        const QColor label = item->property("labelColor").value<QColor>();
        for (const double phase : phases) {
            SCOPED_TRACE(phase);
            mark->setProperty("progress", phase);
            scene.settle();
            const QImage frame = scene.window->grabWindow();
            ASSERT_DOUBLE_EQ(mark->property("progress").toDouble(), phase);
            const qreal ratio = frame.devicePixelRatio();
            const QRectF box = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
            const QRect pixels(QPoint(int(box.left() * ratio), int(box.top() * ratio)),
                               QPoint(int(box.right() * ratio) - 1, int(box.bottom() * ratio) - 1));
            EXPECT_GE(pixelsNear(frame, pixels, label), 8)
                << "the spinner in " << label.name().toStdString() << " over its "
                << pixels.width() << " x " << pixels.height() << " pixels";
        }
    }
}

} // namespace telvora::test
