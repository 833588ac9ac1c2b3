import QtQuick

// The icon of a home destination, by its index.
HomeIcon {
    property int index: 0
    property real size: 24
    width: size
    height: size
    name: ["live", "search", "cinema", "collection", "shield", "gear"][Math.max(0, Math.min(5, index))]
}
