import QtQuick
import Telvora.Shell

// A thin progress bar of a programme: value 0..1.
Rectangle {
    id: bar
    property real value
    property color barColor: App.theme.accent
    implicitHeight: 2
    color: App.theme.outline

    Rectangle {
        objectName: "progressFill"
        width: bar.width * Math.max(0, Math.min(1, bar.value))
        height: bar.height
        color: bar.barColor
    }
}
