import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Library

// The entry to the category order screen that the browsing screens put in their headers: a
// bordered square with a swap icon and the tooltip its screen gives.
ToolButton {
    id: button
    property string tooltip

    implicitWidth: 40
    implicitHeight: 40
    padding: 10
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    // OK on a remote, and Enter, press it as Space does.
    Keys.onPressed: (event) => App.pressOnOk(button, event)
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    Accessible.name: tooltip
    contentItem: LineIcon {
        name: "swap"
        color: App.theme.onSurface
    }
    background: Rectangle {
        radius: App.theme.radius
        color: "transparent"
        border.width: App.theme.outlineWidth
        border.color: App.theme.outline

        FocusBorder {
            shown: button.visualFocus || button.activeFocus
        }
    }
}
