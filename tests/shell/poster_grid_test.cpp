// The poster grid and its cards offscreen, driven by real key and mouse events.

#include "shell/focus/tv_focusable.h"
#include "shell/theme.h"
#include "shell_scene_fixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::test::pumpUntil;

namespace {

// Twelve films in a 800-wide grid (5 columns); the screen keeps the focused one as its
// selected item, as a preview panel does.
const QByteArray kGrid = R"(
    property int taps: 0
    property int keyFocuses: 0
    property int longPresses: 0
    TvTraversalPolicy { anchors.fill: parent
    FocusScope { anchors.fill: parent; focus: true
    PosterGrid {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        selectedKey: "k0"
        longPressEnabled: false
        model: ListModel {
            ListElement { key: "k0"; name: "Alpha"; image: ""; rating: 7.25 }
            ListElement { key: "k1"; name: "Beta"; image: ""; rating: 0 }
            ListElement { key: "k2"; name: "Gamma"; image: ""; rating: -2 }
            ListElement { key: "k3"; name: "Delta"; image: ""; rating: 8 }
            ListElement { key: "k4"; name: "Epsilon"; image: ""; rating: 6.04 }
            ListElement { key: "k5"; name: "Zeta"; image: ""; rating: 5 }
            ListElement { key: "k6"; name: "Eta"; image: ""; rating: 5 }
            ListElement { key: "k7"; name: "Theta"; image: ""; rating: 5 }
            ListElement { key: "k8"; name: "Iota"; image: ""; rating: 5 }
            ListElement { key: "k9"; name: "Kappa"; image: ""; rating: 5 }
            ListElement { key: "k10"; name: "Lambda"; image: ""; rating: 5 }
            ListElement { key: "k11"; name: "Mu"; image: ""; rating: 5 }
        }
        onKeyFocused: function (index, key) { grid.selectedKey = key; ++grid.Window.window.keyFocuses }
        onTapped: function (index, key) { ++grid.Window.window.taps }
        onLongPressed: function (index, key) { ++grid.Window.window.longPresses }
    }}}
)";

// Finds cards by objectName on each call, so a null card means the grid has not made it yet. That
// is why the tests first pump until the highest card they need exists. The number in the name is
// the row in the model: poster-0 shows k0.
class PosterGridTest : public telvora::test::ShellSceneTest {
protected:
    QQuickItem *card(int i) const { return scene.item(QStringLiteral("poster-%1").arg(i)); }
    QQuickItem *part(int i, const char *name) const
    {
        return telvora::test::findQuickItem(card(i), QString::fromLatin1(name));
    }
    // Visibility here includes the ancestors', so a visible part inside a hidden parent counts as
    // not shown. The part must exist, as the pointer is used directly.
    bool shown(int i, const char *name) const { return part(i, name)->isVisible(); }
};

} // namespace

// Focus reached by key makes the scene's handler write selectedKey, and only the card that loses
// the selection and the one that gains it may signal a change. A count per card shows any needless
// update elsewhere in the grid.
TEST_F(PosterGridTest, MovingTheSelectionRepaintsExactlyTwoBorders)
{
    ASSERT_TRUE(scene.load(kGrid));
    // Waits for the last of the twelve cards, because the loop below connects to every one of
    // them.
    ASSERT_TRUE(pumpUntil([&] { return card(11) != nullptr; }));
    // The key steps below rest on five columns: Right adds 1 to the index and Down adds 5.
    EXPECT_EQ(scene.item("grid")->property("layout").toMap().value("columns").toInt(), 5);
    std::vector<int> flips(12, 0);
    for (int i = 0; i < 12; ++i)
        QObject::connect(qobject_cast<TvFocusable *>(card(i)), &TvFocusable::selectedChanged, [&flips, i] { ++flips[i]; });
    EXPECT_TRUE(shown(0, "selectedBorder"));

    // Card 0 already holds the selected key, so focusing it flips nothing. Right then turns card 0
    // off and card 1 on, one flip each.
    card(0)->forceActiveFocus();
    scene.key(Qt::Key_Right);
    ASSERT_EQ(scene.focusName(), "poster-1");
    EXPECT_EQ(flips, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(shown(0, "selectedBorder"));
    EXPECT_TRUE(shown(1, "selectedBorder"));

    // Down a row: the tile below, and again two borders.
    std::fill(flips.begin(), flips.end(), 0);
    scene.key(Qt::Key_Down);
    // From card 1, one row down is 1 + 5 = 6.
    ASSERT_EQ(scene.focusName(), "poster-6");
    EXPECT_EQ(flips, (std::vector<int>{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
}

// Follows one focused card from key mode to pointer mode and back. The focus never leaves card 2,
// so the changes in its border and in the preview count come from the input mode.
TEST_F(PosterGridTest, FocusBorderOnlyInTheKeyModeAndKeyFocusOnTheSwitchBack)
{
    ASSERT_TRUE(scene.load(kGrid));
    ASSERT_TRUE(pumpUntil([&] { return card(3) != nullptr; }));
    card(2)->forceActiveFocus();
    EXPECT_EQ(windowCount("keyFocuses"), 1);
    EXPECT_TRUE(shown(2, "focusBorder"));
    EXPECT_FALSE(shown(3, "focusBorder"));
    // The focus border lies outside the poster box.
    EXPECT_LT(part(2, "focusBorder")->x(), 0);

    // Moves the selection away from the focused card without moving the focus. The k2 expected at
    // the end can then only come from the switch back to keys, not from the first focus.
    scene.item("grid")->setProperty("selectedKey", QStringLiteral("k0"));

    // A click: the pointer's mode, the focused tile without its border and no preview asked.
    scene.click(part(2, "poster"));
    EXPECT_EQ(windowCount("taps"), 1);
    ASSERT_EQ(scene.focusName(), "poster-2");
    EXPECT_FALSE(FocusHighlightMode::instance().traditional());
    EXPECT_FALSE(shown(2, "focusBorder"));
    // Still the one from the first focus: the click added a tap but no key focus.
    EXPECT_EQ(windowCount("keyFocuses"), 1);

    // The first key after it: the border is back and the focused tile asks for its preview.
    scene.key(Qt::Key_Shift);
    // Shift moves no focus, so the second key focus, from 1 to 2, is caused by the mode change
    // alone.
    EXPECT_TRUE(FocusHighlightMode::instance().traditional());
    EXPECT_TRUE(shown(2, "focusBorder"));
    EXPECT_EQ(windowCount("keyFocuses"), 2);
    EXPECT_EQ(scene.item("grid")->property("selectedKey").toString(), "k2");
}

TEST_F(PosterGridTest, BadgesFollowTheRatingAndTheFavouriteSet)
{
    ASSERT_TRUE(scene.load(kGrid));
    ASSERT_TRUE(pumpUntil([&] { return card(4) != nullptr; }));
    struct Case {
        int index;
        bool badge;
        const char *text;
    };
    // Ratings of zero or below have no badge, and the others show one decimal even when whole, so
    // 8 reads 8.0. The value 7.25 is exact in binary and lies halfway between two results, so it
    // pins rounding up to 7.3; rounding half to even would give 7.2.
    const Case cases[] = {{0, true, "7.3"}, {1, false, ""}, {2, false, ""}, {3, true, "8.0"}, {4, true, "6.0"}};
    for (const Case &c : cases) {
        EXPECT_EQ(shown(c.index, "ratingBadge"), c.badge) << c.index;
        if (c.badge) {
            EXPECT_EQ(part(c.index, "ratingText")->property("text").toString(), c.text) << c.index;
        }
    }
    // Without a picture the poster shows the title.
    EXPECT_TRUE(shown(0, "posterTitle"));
    EXPECT_EQ(part(0, "posterTitle")->property("text").toString(), "Alpha");

    QQuickItem *grid = scene.item("grid");
    EXPECT_FALSE(shown(1, "favouriteBadge"));
    // The list is replaced as a whole and matched by key, so k1 and k4 light cards 1 and 4. The
    // badges are read without pumping, which requires the bindings to update at once.
    grid->setProperty("favouriteKeys", QStringList{QStringLiteral("k1"), QStringLiteral("k4")});
    EXPECT_TRUE(shown(1, "favouriteBadge"));
    EXPECT_TRUE(shown(4, "favouriteBadge"));
    EXPECT_FALSE(shown(0, "favouriteBadge"));
    // Leaving k1 out of the new list is enough to clear its badge.
    grid->setProperty("favouriteKeys", QStringList{QStringLiteral("k4")});
    EXPECT_FALSE(shown(1, "favouriteBadge"));
}

// Checks the drawn pixels rather than properties, since a star can be visible and correctly sized
// and still paint nothing or the wrong colour.
TEST_F(PosterGridTest, TheBadgesDrawTheirStarInAmber)
{
    ASSERT_TRUE(scene.load(kGrid));
    ASSERT_TRUE(pumpUntil([&] { return card(4) != nullptr; }));
    // Card 4 has a rating above zero, so as a favourite it carries both kinds of star. Card 0 has
    // the rating star alone.
    scene.item("grid")->setProperty("favouriteKeys", QStringList{QStringLiteral("k4")});
    scene.settle();
    const QImage image = scene.window->grabWindow();
    ASSERT_FALSE(image.isNull());
    // Ranges leave room for small rendering differences yet still separate colours: white fails on
    // its green and blue, pure red on its green. The dark test needs all three channels low, so
    // amber cannot pass it.
    const auto amber = [](const QColor &c) { return c.red() > 200 && c.green() > 150 && c.green() < 220 && c.blue() < 90; };
    const auto dark = [](const QColor &c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    for (const auto &[index, name] : {std::pair{0, "ratingStar"}, std::pair{4, "ratingStar"}, std::pair{4, "favouriteStar"}}) {
        SCOPED_TRACE(std::string(name) + " of " + std::to_string(index));
        QQuickItem *star = part(index, name);
        ASSERT_TRUE(star);
        // With no width the middle and corner samples would share a column and could not tell the
        // star from its badge.
        ASSERT_GT(star->width(), 0);
        // The star's middle is filled; the corners of its square show the badge under it.
        const QPointF middle = star->mapToScene(QPointF(star->width() / 2, star->height() * 12.8 / 24));
        // Half a pixel inside the square, where the star's outline does not reach. Scene
        // coordinates are used directly as image coordinates, which needs a device pixel ratio of
        // 1.
        const QPointF corner = star->mapToScene(QPointF(0.5, 0.5));
        EXPECT_TRUE(amber(image.pixelColor(middle.toPoint()))) << image.pixelColor(middle.toPoint()).name().toStdString();
        EXPECT_TRUE(dark(image.pixelColor(corner.toPoint()))) << image.pixelColor(corner.toPoint()).name().toStdString();
    }
}

TEST_F(PosterGridTest, OkSelectsOnPressWhenTheGridHasNoLongPress)
{
    ASSERT_TRUE(scene.load(kGrid));
    ASSERT_TRUE(pumpUntil([&] { return card(0) != nullptr; }));
    card(0)->forceActiveFocus();
    // Press and release are sent apart so that the tap can be counted in between: with long
    // presses off there is nothing to wait for, and the press itself selects.
    QTest::keyPress(scene.window, Qt::Key_Return);
    EXPECT_EQ(windowCount("taps"), 1);
    QTest::keyRelease(scene.window, Qt::Key_Return);
    EXPECT_EQ(windowCount("longPresses"), 0);
}

// With long presses on, a press can only be judged later: released early it is a tap, held to 600
// ms it is a long press and the release adds no tap. Time moves only through the test's scheduler,
// so the limit is checked to the millisecond without real waiting.
TEST_F(PosterGridTest, OkHeldForTheHoldTimeTogglesTheFavouriteBadgeAtOnce)
{
    // Edits a copy of the scene. QByteArray::replace changes nothing and reports nothing when the
    // text is not found, so both search strings must match kGrid to the letter, spaces included.
    QByteArray grid = kGrid;
    grid.replace("longPressEnabled: false", "longPressEnabled: true");
    grid.replace("onLongPressed: function (index, key) { ++grid.Window.window.longPresses }",
                 "onLongPressed: function (index, key) {\n"
                 "    ++grid.Window.window.longPresses\n"
                 "    grid.favouriteKeys = grid.favouriteKeys.indexOf(key) >= 0 ? [] : [key] }");
    ASSERT_TRUE(scene.load(grid));
    ASSERT_TRUE(pumpUntil([&] { return card(3) != nullptr; }));
    card(3)->forceActiveFocus();

    // A short press selects.
    QTest::keyPress(scene.window, Qt::Key_Return);
    // Half the hold time, so the release makes this a tap.
    scheduler.advance(std::chrono::milliseconds(300));
    QTest::keyRelease(scene.window, Qt::Key_Return);
    EXPECT_EQ(windowCount("taps"), 1);
    EXPECT_EQ(windowCount("longPresses"), 0);

    // Held: nothing before the hold time, then the long press alone, its badge at once.
    QTest::keyPress(scene.window, Qt::Key_Return);
    // Stops 1 ms short of 600, where nothing may have happened; the next single millisecond
    // reaches the limit. The badge is checked before the key is released, so it cannot depend on
    // the release.
    scheduler.advance(std::chrono::milliseconds(599));
    EXPECT_EQ(windowCount("longPresses"), 0);
    EXPECT_FALSE(shown(3, "favouriteBadge"));
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(windowCount("longPresses"), 1);
    EXPECT_TRUE(shown(3, "favouriteBadge"));
    QTest::keyRelease(scene.window, Qt::Key_Return);
    // Still the tap of the short press: releasing after a long press does not select as well.
    EXPECT_EQ(windowCount("taps"), 1);

    // Held again: the mark goes.
    QTest::keyPress(scene.window, Qt::Key_Return);
    // The list holds k3 by now, so the handler writes an empty one and the badge goes.
    scheduler.advance(std::chrono::milliseconds(600));
    QTest::keyRelease(scene.window, Qt::Key_Return);
    EXPECT_EQ(windowCount("longPresses"), 2);
    EXPECT_FALSE(shown(3, "favouriteBadge"));
    EXPECT_EQ(windowCount("taps"), 1);
}

// Scrolled down, the rows above the viewport are still made (the grid makes rows ahead on each
// side) but never drawn over what stands above the grid; the focus border of a tile in the
// first column and row still shows whole.
TEST_F(PosterGridTest, ScrolledRowsNeverPaintOverWhatIsAboveTheGrid)
{
    // The backend is picked when the scene graph starts, so the setting has to come before the
    // load.
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    // The heading is declared before the grid, and siblings of equal z are drawn in that order, so
    // a row reaching above y 120 would cover it. The sixty films give the grid enough rows to
    // scroll.
    ASSERT_TRUE(scene.load(R"(
        TvTraversalPolicy { anchors.fill: parent
        FocusScope { anchors.fill: parent; focus: true
        Rectangle { objectName: "heading"; width: parent.width; height: 120; color: "#00ff00" }
        PosterGrid {
            objectName: "grid"
            y: 120
            width: parent.width
            height: parent.height - 120
            model: ListModel {
                Component.onCompleted: {
                    for (let i = 0; i < 60; ++i)
                        append({ key: "k" + i, name: "Film " + i, image: "", rating: 0 });
                }
            }
        }}}
    )"));
    ASSERT_TRUE(pumpUntil([&] { return card(0) != nullptr; }));
    // Samples every fourth row and eighth column of the top 120 pixels. The heading is one flat
    // colour, so a single sample that is not pure green means something was drawn over it.
    const auto headingIsWhole = [&](const QImage &image) {
        for (int y = 0; y < 120; y += 4)
            for (int x = 0; x < image.width(); x += 8)
                if (image.pixelColor(x, y) != QColor(0, 255, 0))
                    return false;
        return true;
    };
    card(0)->forceActiveFocus();
    scene.settle();
    QImage image = scene.window->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(headingIsWhole(image));
    // The samples lie 2 pixels outside the poster, where the focus border runs, and 40 along each
    // side to stay clear of the corner. They would fail if the clipping that protects the heading
    // also cut the border.
    const QPointF corner = part(0, "poster")->mapToScene(QPointF(0, 0));
    EXPECT_EQ(image.pixelColor(int(corner.x()) - 2, int(corner.y()) + 40), app.theme()->onSurface())
        << "the focus border left of the first column";
    EXPECT_EQ(image.pixelColor(int(corner.x()) + 40, int(corner.y()) - 2), app.theme()->onSurface())
        << "the focus border above the first row";

    for (int i = 0; i < 4; ++i)
        scene.key(Qt::Key_Down);
    // Four steps take the focus from the first row to the fifth. The wait ensures that the view
    // has really scrolled before the picture is taken.
    ASSERT_TRUE(pumpUntil([&] { return scene.item("grid")->property("view").value<QQuickItem *>()->property("contentY").toReal() > 300; }));
    scene.settle();
    // The heading check below proves something only while a row above the viewport exists and
    // could be drawn.
    ASSERT_TRUE(card(0)) << "the rows above are kept ready";
    image = scene.window->grabWindow();
    EXPECT_TRUE(headingIsWhole(image));
}
