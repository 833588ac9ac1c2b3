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

    model: headCount + itemCount
    delegate: Loader {
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        readonly property bool isHead: index < list.headCount
        readonly property var item: isHead ? undefined
                                    : (list.items.get ? list.items.get(index - list.headCount) : list.items[index - list.headCount])
        readonly property int itemIndex: index - list.headCount
        sourceComponent: isHead ? list.head[index] : list.itemDelegate
    }
}
