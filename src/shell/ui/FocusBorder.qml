import QtQuick
import Telvora.Shell

// The focus mark of buttons and chips: a solid border inside the parent's edge.
Rectangle {
    property bool shown: parent ? parent.activeFocus : false

    anchors.fill: parent
    color: "transparent"
    border.width: App.theme.focusBorderWidth
    border.color: App.theme.focusColor
    radius: App.theme.radius
    visible: shown
}
