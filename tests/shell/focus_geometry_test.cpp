#include "shell/focus/focus_geometry.h"
#include "shell/focus/text_field_remote_keys.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

struct MoveCase {
    const char *name;
    QRectF current;
    std::vector<QRectF> candidates;
    FocusDirection direction;
    int expected;
};

} // namespace

// One table of moves: each row is a layout where a wrong rule picks another candidate.
TEST(FocusGeometry, DirectionalMoves)
{
    const QRectF tile(100, 100, 100, 60);
    const MoveCase cases[] = {
        // Right: the aligned candidate far away beats a near one below the row.
        {"aligned beats nearer unaligned", tile, {{230, 200, 100, 60}, {600, 110, 100, 60}}, FocusDirection::right, 1},
        // Overlap of exactly one pixel does not align.
        // A nearer candidate overlapping by exactly one pixel is not aligned.
        {"one pixel of overlap is not aligned", tile, {{600, 100, 100, 60}, {230, 159, 100, 60}}, FocusDirection::right, 0},
        {"one pixel of overlap above is not aligned", tile, {{600, 100, 100, 60}, {230, 40, 100, 61}}, FocusDirection::right, 0},
        {"aligned: nearer along the axis", tile, {{400, 100, 100, 60}, {230, 120, 100, 60}}, FocusDirection::right, 1},
        // Centres only 1 px ahead are not ahead at all.
        {"d of 1 excluded", tile, {{101, 100, 100, 60}}, FocusDirection::right, -1},
        {"d just over 1 counts", tile, {{101.5, 100, 100, 60}}, FocusDirection::right, 0},
        {"d of 1 excluded downwards", tile, {{100, 101, 100, 60}}, FocusDirection::down, -1},
        {"behind is never ahead", tile, {{0, 100, 90, 60}}, FocusDirection::right, -1},
        {"left mirrors right", tile, {{0, 100, 90, 60}, {-200, 100, 90, 60}}, FocusDirection::left, 0},
        {"equal scores keep the earlier", tile, {{230, 100, 100, 60}, {230, 100, 100, 60}}, FocusDirection::right, 0},
        // A grid of equal tiles: down keeps the column (the third tile of the next row).
        {"grid column kept",
         QRectF(340, 100, 100, 60),
         {{100, 180, 100, 60}, {220, 180, 100, 60}, {340, 180, 100, 60}, {460, 180, 100, 60}},
         FocusDirection::down,
         2},
        // A wide banner over the grid goes to the row's left-most tile.
        {"banner to the left-most tile",
         QRectF(0, 0, 800, 200),
         {{220, 240, 100, 60}, {100, 240, 100, 60}, {340, 240, 100, 60}},
         FocusDirection::down,
         1},
        // The nearest row wins over a farther one even when the farther one is in the column.
        {"nearest row first",
         tile,
         {{100, 400, 100, 60}, {260, 180, 100, 60}},
         FocusDirection::down,
         1},
        // Gaps 20 and 19.5 tie: the earlier row in tree order stays (the thin one is a row of
        // its own).
        {"0.5 gap difference is a tie",
         tile,
         {{400, 180, 100, 60}, {100, 300, 100, 60}, {700, 179.5, 100, 1.2}},
         FocusDirection::down,
         0},
        {"more than 0.5 nearer replaces",
         tile,
         {{400, 180, 100, 60}, {700, 179.4, 100, 1.2}},
         FocusDirection::down,
         1},
        // Same left edge within 0.5: the wider member wins.
        {"left edges tie, wider wins",
         QRectF(0, 0, 800, 200),
         {{100.3, 240, 100, 60}, {100, 240, 180, 60}},
         FocusDirection::down,
         1},
        // Equal sizes but no member overlaps the column: the left-most.
        {"no member in the column",
         QRectF(600, 100, 100, 60),
         {{220, 180, 100, 60}, {100, 180, 100, 60}},
         FocusDirection::down,
         1},
        {"up to the row above", tile, {{100, 0, 100, 60}, {100, 300, 100, 60}}, FocusDirection::up, 0},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickDirectionalMove(c.current, c.candidates, c.direction), c.expected);
    }
}

TEST(FocusGeometry, TopLeftAndRescueChoices)
{
    // Tops of 10.4 and 9.6: 0.8 apart, so the panel's top-left is the higher one; the rescue
    // rounds both to 10 and takes the one further left.
    const std::vector<QRectF> row = {{100, 10.4, 50, 50}, {200, 9.6, 50, 50}, {0, 60, 50, 50}};
    EXPECT_EQ(topLeftIndex(row), 1);
    EXPECT_EQ(rescueIndex(row, std::nullopt), 0);
    // Tops within 0.5 tie for the top-left rule: the left-most, then the earlier.
    EXPECT_EQ(topLeftIndex({{200, 10.0, 50, 50}, {100, 10.4, 50, 50}}), 1);
    EXPECT_EQ(topLeftIndex({{100, 10.0, 50, 50}, {100, 9.8, 50, 50}}), 0);
    EXPECT_EQ(topLeftIndex({}), -1);
    // With a remembered rectangle the nearest centre wins, whatever the reading order.
    EXPECT_EQ(rescueIndex(row, QRectF(0, 70, 50, 50)), 2);
    EXPECT_EQ(rescueIndex({}, std::nullopt), -1);
}

TEST(FocusGeometry, VisibilityToleranceAndCentredOffset)
{
    const QRectF box(0, 100, 300, 400);
    const struct {
        QRectF item;
        Qt::Orientation axis;
        bool inside;
    } cases[] = {
        {{0, 99.5, 100, 50}, Qt::Vertical, true},
        {{0, 99.4, 100, 50}, Qt::Vertical, false},
        {{0, 450.5, 100, 50}, Qt::Vertical, true},
        {{0, 450.6, 100, 50}, Qt::Vertical, false},
        {{200.5, 0, 100, 50}, Qt::Horizontal, true},
        {{200.6, 0, 100, 50}, Qt::Horizontal, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(insideOnAxis(c.item, box, c.axis), c.inside) << c.item.top() << " " << c.item.left();

    // Row 10 of 64-pixel rows in a 320-pixel viewport: 640 - 128.
    EXPECT_DOUBLE_EQ(centredRowOffset(10, 64, 320, 0, 2000), 512);
    EXPECT_DOUBLE_EQ(centredRowOffset(1, 64, 320, 0, 2000), 0);
    EXPECT_DOUBLE_EQ(centredRowOffset(40, 64, 320, 0, 2000), 2000);
}

// The arrows in a focused text field on a television device: leave or let the field move its
// caret.
TEST(FocusGeometry, TextFieldCaretTable)
{
    const struct {
        int key;
        bool single;
        int start, end, caret, length;
        FieldKeyAction action;
    } cases[] = {
        {Qt::Key_Left, true, 0, 0, 0, 5, FieldKeyAction::moveLeft},
        {Qt::Key_Left, true, 1, 1, 1, 5, FieldKeyAction::ignore},
        {Qt::Key_Left, true, 0, 3, 0, 5, FieldKeyAction::ignore},
        {Qt::Key_Left, true, -1, -1, -1, 5, FieldKeyAction::moveLeft},
        {Qt::Key_Right, true, 5, 5, 5, 5, FieldKeyAction::moveRight},
        {Qt::Key_Right, true, 4, 4, 4, 5, FieldKeyAction::ignore},
        {Qt::Key_Right, true, 2, 5, 5, 5, FieldKeyAction::ignore},
        {Qt::Key_Right, true, -1, -1, -1, 5, FieldKeyAction::moveRight},
        {Qt::Key_Down, true, 2, 2, 2, 5, FieldKeyAction::moveDown},
        {Qt::Key_Up, true, 2, 2, 2, 5, FieldKeyAction::moveUp},
        {Qt::Key_Down, false, 2, 2, 2, 5, FieldKeyAction::ignore},
        {Qt::Key_Up, false, 2, 2, 2, 5, FieldKeyAction::ignore},
        {Qt::Key_A, true, 0, 0, 0, 0, FieldKeyAction::ignore},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " single " << c.single << " sel " << c.start << "-" << c.end
                                        << " caret " << c.caret);
        EXPECT_EQ(textFieldArrowAction(c.key, c.single, c.start, c.end, c.caret, c.length), c.action);
    }
}
