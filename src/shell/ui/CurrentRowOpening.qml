import QtQuick
import Telvora.Shell

// Opens a list at its current row: after the frame in which the list shows, it jumps (without
// animation) so that the row is centred, and after the next frame the row takes the focus
// (the channel panel over the player opens this way).
Item {
    id: opening
    property ListView list: null
    property int currentIndex: -1
    property real rowExtent: 64

    // Made by a loader, it may come before its window: it opens once it is in one.
    readonly property var shownIn: Window.window
    property bool opened: false
    Component.onCompleted: open()
    onShownInChanged: open()

    function open() {
        if (opened || !shownIn)
            return;
        opened = true;
        Focus.afterNextFrame(opening, function() {
            if (!opening.list || opening.currentIndex < 0)
                return;
            const view = opening.list;
            view.contentY = view.originY + Focus.centredRowOffset(opening.currentIndex, opening.rowExtent, view.height,
                                                                  0, view.contentHeight - view.height);
            Focus.afterNextFrame(opening, function() {
                const row = opening.list ? opening.list.itemAtIndex(opening.currentIndex) : null;
                if (row && row.visible)
                    row.forceActiveFocus();
            });
        });
    }
}
