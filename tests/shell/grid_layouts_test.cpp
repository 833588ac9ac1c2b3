/*
 * Checks the sizing of two card grids and the text of a rating badge against tables of worked
 * cases. In both grids the gaps come off the width, the columns share the rest, and a text area
 * that grows with the text scale is added to the height. The poster grid takes its column count
 * from the width, the channel grid from the window class.
 */
#include "shell/ui/card_texts.h"
#include "shell/ui/grid_layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace telvora;

// The poster grid is given its available width less the 40 of its side insets.
TEST(GridLayouts, PosterColumnsAndRows)
{
    // For 340, 300 remain after the insets; one gap of 14 leaves 286, so two columns get 143 each.
    // The pair 790 and 789 straddles a step: 750 gives five columns, 749 four.
    struct Case {
        double available;
        double textScale;
        int columns;
        double cellWidth;
        double cellHeight;
    };
    const Case cases[] = {
        {340, 1.0, 2, 143, 143 * 1.5 + 64},
        {319, 1.0, 2, 132.5, 132.5 * 1.5 + 64},  // below 300: still the two columns
        {790, 1.0, 5, (750 - 56) / 5.0, (750 - 56) / 5.0 * 1.5 + 64},
        {789, 1.0, 4, (749 - 42) / 4.0, (749 - 42) / 4.0 * 1.5 + 64},
        {340, 1.3, 2, 143, 143 * 1.5 + 64 * 1.3},
        {1040, 1.0, 6, (1000 - 70) / 6.0, (1000 - 70) / 6.0 * 1.5 + 64},
        {1040, 1.5, 6, (1000 - 70) / 6.0, (1000 - 70) / 6.0 * 1.5 + 96}, // text 1.5: 32 more
        // Too narrow for two cells and their gap: cells of zero, never negative.
        {50, 1.0, 2, 0, 64},
        {0, 1.0, 2, 0, 64},
    };
    for (const Case &c : cases) {
        const GridLayout layout = posterGridForWidth(c.available - 40, c.textScale);
        EXPECT_EQ(layout.columns, c.columns) << c.available;
        EXPECT_DOUBLE_EQ(layout.cellWidth, c.cellWidth) << c.available;
        EXPECT_DOUBLE_EQ(layout.cellHeight, c.cellHeight) << c.available << " " << c.textScale;
        EXPECT_EQ(layout.columnSpacing, 14);
        EXPECT_EQ(layout.rowSpacing, 18);
    }
    // A larger text only makes rows taller.
    const GridLayout normal = posterGridForWidth(750, 1.0);
    const GridLayout large = posterGridForWidth(750, 1.3);
    EXPECT_EQ(large.columns, normal.columns);
    // The heights are 291.4 and 272.2, apart by 64 * 0.3. Subtracting them loses digits, hence the
    // tolerance.
    EXPECT_NEAR(large.cellHeight - normal.cellHeight, 19.2, 1e-9);
}

TEST(GridLayouts, ChannelColumnsFollowTheWindowClass)
{
    struct Case {
        double window;
        double width;
        double textScale;
        int columns;
        double cellWidth;
        double cellHeight;
    };
    // Seven columns have six gaps of 12, so 72 come off.
    const double wide = (960 - 72) / 7.0;
    const Case cases[] = {
        {1200, 960, 1.0, 7, wide, wide + 68},
        {1200, 960, 1.5, 7, wide, wide + 102},
        {1199, 960, 1.0, 5, (960 - 48) / 5.0, (960 - 48) / 5.0 + 68},
        {600, 560, 1.0, 5, (560 - 48) / 5.0, (560 - 48) / 5.0 + 68},
        {599, 560, 1.0, 3, (560 - 24) / 3.0, (560 - 24) / 3.0 + 68},
        {std::numeric_limits<double>::quiet_NaN(), 300, 1.0, 3, 92, 160},
        // Narrower than the gaps: empty cells above the text.
        {1300, 40, 1.0, 7, 0, 68},
    };
    for (const Case &c : cases) {
        // Window and width are separate inputs: the same 960 gives seven columns at 1200 and five
        // at 1199.
        const GridLayout layout = channelGridLayout(screenSizeOf(c.window), c.width, c.textScale);
        EXPECT_EQ(layout.columns, c.columns) << c.window;
        EXPECT_DOUBLE_EQ(layout.cellWidth, c.cellWidth) << c.window << " " << c.width;
        EXPECT_DOUBLE_EQ(layout.cellHeight, c.cellHeight) << c.window << " " << c.textScale;
        EXPECT_EQ(layout.columnSpacing, 12);
        EXPECT_EQ(layout.rowSpacing, 16);
    }
    EXPECT_NEAR(wide, 126.857, 1e-3);
}

TEST(CardTexts, RatingBadgeHasOneDecimalAndNoneAtZeroOrBelow)
{
    // 7.25 is exact in binary, so its tie is real. 0.04 is above zero and keeps its badge, though
    // it reads 0.0.
    const std::pair<std::optional<double>, QString> cases[] = {
        {7.25, QStringLiteral("7.3")},  // an exact half, rounded up
        {7.0, QStringLiteral("7.0")},
        {9.96, QStringLiteral("10.0")},
        {0.04, QStringLiteral("0.0")},
        {0.0, QString()},
        {-1.5, QString()},
        {std::nullopt, QString()},
        {std::numeric_limits<double>::quiet_NaN(), QString()},
    };
    // -99 marks an absent rating in the failure message.
    for (const auto &[rating, expected] : cases)
        EXPECT_EQ(ratingBadgeText(rating), expected) << (rating ? *rating : -99);
}
