import QtQuick
import Telvora.Shell

// The icon of a home destination, by its index.
LineIcon {
    property int index: 0
    property real size: 24
    width: size
    height: size
    name: ["live", "search", "cinema", "collection", "shield", "gear"][Math.max(0, Math.min(5, index))]
    lineWidth: 1.8
}
