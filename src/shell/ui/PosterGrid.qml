import QtQuick
import Telvora.Shell

// The poster grid of films or series over a list model with the roles key, name, image and
// rating (a catalogue list model reads its rows as they are shown). Tiles are made as they
// scroll into view; a new selected key repaints only the tile losing it and the one taking it.
FocusPanel {
    id: grid
    property alias model: view.model
    // Keys of the items carrying the favourite badge.
    property var favouriteKeys: []
    // The screen's selected item (a preview panel's), "" for none.
    property string selectedKey
    // Long press (OK held, pointer hold, right click) runs longPressed only when set.
    property bool longPressEnabled: false
    // The scaled size of a 1-point text.
    property real textScale: 1.0
    readonly property var layout: GridLayouts.poster(width - 40, textScale)
    readonly property alias view: view

    // Rows made ahead of the viewport, and those scrolled past, stay inside the grid's own area:
    // never over the heading or the preview above it. The insets leave room for the focus
    // border the cards draw outside their edge.
    clip: true

    signal tapped(int index, string key)
    signal longPressed(int index, string key)
    // The tile took the focus after key input (or key input resumed on it).
    signal keyFocused(int index, string key)

    // The focus to the poster of `row`, scrolled into view (back from a page it opened).
    function focusRow(row) {
        if (row < 0 || row >= view.count)
            return;
        view.currentIndex = row;
        view.positionViewAtIndex(row, GridView.Contain);
        view.forceLayout();
        const card = view.itemAtIndex(row);
        if (card)
            card.forceActiveFocus();
    }

    readonly property var favouriteSet: {
        const set = {};
        for (const key of favouriteKeys)
            set[key] = true;
        return set;
    }

    FocusGridView {
        id: view
        objectName: "posterGridView"
        x: 20
        // Each cell carries the gap on its right: the last one's falls past the right inset.
        width: Math.max(0, grid.width - 40 + grid.layout.columnSpacing + 0.5)
        height: grid.height
        topMargin: 4
        bottomMargin: 24
        cellWidth: grid.layout.cellWidth + grid.layout.columnSpacing
        cellHeight: grid.layout.cellHeight + grid.layout.rowSpacing

        delegate: PosterCard {
            id: card
            required property int index
            required property var model
            objectName: "poster-" + index
            width: grid.layout.cellWidth
            height: grid.layout.cellHeight
            title: model.name ?? ""
            imageUrl: model.image ?? ""
            rating: model.rating
            favourite: grid.favouriteSet[model.key] === true
            selected: grid.selectedKey !== "" && model.key === grid.selectedKey
            onSelect: grid.tapped(index, model.key)
            onKeyFocus: grid.keyFocused(index, model.key)
            Component.onCompleted: {
                if (grid.longPressEnabled)
                    card.longPress.connect(function () { grid.longPressed(card.index, card.model.key); });
            }
        }
    }
}
