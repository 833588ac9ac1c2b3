/*
 * Computes columns, gaps and cell sizes for poster and channel grids. Posters get more columns as
 * the width grows, while channels get a number fixed by the window's size class. The cell height
 * then follows from the cell width plus room for text, and toMap hands the result to QML by name.
 */
#include "shell/ui/grid_layouts.h"

#include <algorithm>
#include <cmath>

namespace telvora {

namespace {

double cellWidthFor(double width, int columns, double spacing)
{
    // Gaps lie between columns only: a width of 600 with 4 columns and 14 between them gives (600
    // - 42) / 4 = 139.5. A width smaller than its gaps gives 0.
    return std::max(0.0, (width - (columns - 1) * spacing) / columns);
}

QVariantMap toMap(const GridLayout &layout)
{
    return {{QStringLiteral("columns"), layout.columns},
            {QStringLiteral("columnSpacing"), layout.columnSpacing},
            {QStringLiteral("rowSpacing"), layout.rowSpacing},
            {QStringLiteral("cellWidth"), layout.cellWidth},
            {QStringLiteral("cellHeight"), layout.cellHeight}};
}

} // namespace

ScreenSize screenSizeOf(double windowWidth)
{
    // Without this check an infinite width would count as expanded.
    if (!std::isfinite(windowWidth))
        return ScreenSize::compact;
    if (windowWidth >= 1200)
        return ScreenSize::expanded;
    if (windowWidth >= 600)
        return ScreenSize::medium;
    return ScreenSize::compact;
}

GridLayout posterGridForWidth(double width, double textScale)
{
    GridLayout layout;
    // One column for each full 150 of width, but at least two: 700 gives 4, 200 still gives 2.
    // Gaps are not counted, so cells can be narrower than 150.
    layout.columns = std::isfinite(width) ? std::max(2, int(std::floor(width / 150))) : 2;
    layout.columnSpacing = 14;
    layout.rowSpacing = 18;
    layout.cellWidth = std::isfinite(width) ? cellWidthFor(width, layout.columns, layout.columnSpacing) : 0;
    // A 2:3 poster over the title's lines, which grow with the text.
    layout.cellHeight = layout.cellWidth * 1.5 + 64 * textScale;
    return layout;
}

GridLayout channelGridLayout(ScreenSize size, double width, double textScale)
{
    GridLayout layout;
    layout.columns = size == ScreenSize::expanded ? 7 : size == ScreenSize::medium ? 5 : 3;
    layout.columnSpacing = 12;
    layout.rowSpacing = 16;
    layout.cellWidth = std::isfinite(width) ? cellWidthFor(width, layout.columns, layout.columnSpacing) : 0;
    // A square logo over the name and the caption.
    layout.cellHeight = layout.cellWidth + 68 * textScale;
    return layout;
}

QVariantMap GridLayouts::poster(double width, double textScale) const
{
    return toMap(posterGridForWidth(width, textScale));
}

QVariantMap GridLayouts::channel(double windowWidth, double width, double textScale) const
{
    // The window sets the columns and the grid's own width sets the cells: a window of 1300 with a
    // grid of 912 gives 7 columns of (912 - 72) / 7 = 120.
    return toMap(channelGridLayout(screenSizeOf(windowWidth), width, textScale));
}

} // namespace telvora
