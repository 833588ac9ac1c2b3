import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Player

// An icon button of the player's bars: white, 30 % white when disabled, black on white while
// focused, its tooltip above it.
FocusActionWrapper {
    id: button
    property string icon
    property string tooltip
    property int iconSize: 24
    property color iconColor: "white"
    signal clicked()

    implicitWidth: iconSize + 16
    implicitHeight: iconSize + 16
    onActivate: if (button.enabled) button.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "white"
        visible: button.focused
    }
    LineIcon {
        anchors.centerIn: parent
        width: button.iconSize
        height: button.iconSize
        name: button.icon
        color: button.focused ? "black" : button.enabled ? button.iconColor : Qt.rgba(1, 1, 1, 0.3)
    }
    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered && button.tooltip !== ""
    ToolTip.text: button.tooltip
    ToolTip.delay: 500
}
