import QtQuick
import Telvora.Shell

// A lazily made list whose first entries are fixed heads (such as "All channels", favourites
// and recents) and whose others are made from the items by the item delegate, which receives
// `item` and `itemIndex`.
FocusListView {
    id: list
    // Components of the head entries, in order.
    property list<Component> head
    // A list or a list model of the items after the heads.
    property var items: []
    property Component itemDelegate
    readonly property int headCount: head.length
    readonly property int itemCount: items ? (items.count !== undefined ? items.count : items.length) : 0
    // Read by the focus layer: a move down never leaves half a row under the list's header.
    readonly property bool wholeRowsAtStart: true

    // Counts the items' changes that keep their number (a new order, a row's new values): the
    // rows read their item again then, since the list's own model (a number) stays the same.
    property int itemsRevision: 0
    Connections {
        target: list.items && list.items.get ? list.items : null
        ignoreUnknownSignals: true
        function onModelReset() { list.itemsRevision += 1; }
        function onDataChanged() { list.itemsRevision += 1; }
        function onRowsMoved() { list.itemsRevision += 1; }
        function onLayoutChanged() { list.itemsRevision += 1; }
    }

    // The items' number now, before their count's change is told.
    function liveItemCount() {
        return items ? (items.count !== undefined ? items.count : items.length) : 0;
    }

    model: headCount + itemCount
    // No current row: the view would give its current delegate the focus, and the slot would
    // take it from the row it made.
    currentIndex: -1
    // A plain slot, not a Loader: a Loader is a focus scope, which would keep the arrows and
    // Tab of the focused row inside that row. The made row reads these by name.
    delegate: ComponentSlot {
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        readonly property bool isHead: index < list.headCount
        // A row beyond the items (they shrank; the row goes once the count is told) reads none.
        readonly property var item: list.itemsRevision, isHead || itemIndex >= list.liveItemCount() ? undefined
                                    : (list.items.get ? list.items.get(itemIndex) : list.items[itemIndex])
        readonly property int itemIndex: index - list.headCount
        sourceComponent: isHead ? list.head[index] : list.itemDelegate
    }
}
