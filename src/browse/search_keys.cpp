/*
 * Decides when Left may leave the search field, and turns window widths and arrow keys into the
 * shell's size classes and focus moves.
 */
#include "browse/search_keys.h"

#include "shell/focus/focus_geometry.h"
#include "shell/focus/tv_traversal_policy.h"
#include "shell/ui/grid_layouts.h"

namespace telvora {

bool searchFieldLeftLeaves(int cursor, int selectionStart, int selectionEnd)
{
    if (selectionStart == selectionEnd)
        return cursor == 0;
    // The anchor is the end the cursor is not at.
    const int anchor = cursor == selectionStart ? selectionEnd : selectionStart;
    // With 0 to 4 selected, a cursor at 4 has its anchor at 0 and Left leaves; a cursor at 0 has
    // its anchor at 4 and Left stays.
    return anchor == 0;
}

bool SearchKeys::compact(double windowWidth) const
{
    return screenSizeOf(windowWidth) == ScreenSize::compact;
}

bool SearchKeys::move(QQuickItem *from, int key) const
{
    const std::optional<FocusDirection> direction = arrowDirection(key);
    return from && direction && moveFocusInDirection(from, *direction);
}

} // namespace telvora
