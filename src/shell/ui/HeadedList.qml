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
        readonly property var item: isHead ? undefined
                                    : (list.items.get ? list.items.get(index - list.headCount) : list.items[index - list.headCount])
        readonly property int itemIndex: index - list.headCount
        sourceComponent: isHead ? list.head[index] : list.itemDelegate
    }
}
