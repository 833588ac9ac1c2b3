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
    delegate: Loader {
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
