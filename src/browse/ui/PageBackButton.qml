import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Browse

// The back arrow of the live pages' headers, with its tooltip.
ToolButton {
    id: button
    objectName: "backButton"
    Keys.onPressed: (event) => App.pressOnOk(button, event)
    implicitWidth: 44
    implicitHeight: 44
    ToolTip.visible: hovered
    ToolTip.text: App.tx("Back", "Retour")
    Accessible.name: ToolTip.text
    contentItem: Item {
        LineIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: "back"
            color: App.theme.onSurface
        }
    }
    background: Rectangle {
        radius: 22
        color: button.hovered ? App.theme.raisedSurface : "transparent"
        FocusBorder {
            shown: button.visualFocus || button.activeFocus
        }
    }
}
