import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Library

// One key of the PIN pad: a digit in bold, or an icon. OK/Enter on the focused key presses it.
Button {
    id: key
    property string iconName: ""

    implicitWidth: 80
    implicitHeight: 52
    padding: 0

    Keys.onReturnPressed: key.clicked()
    Keys.onEnterPressed: key.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Select) {
            key.clicked();
            event.accepted = true;
        }
    }

    contentItem: Item {
        Text {
            anchors.centerIn: parent
            visible: key.iconName === ""
            text: key.text
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            font.pixelSize: 22
            font.bold: true
            color: App.theme.onSurface
        }
        PadIcon {
            anchors.centerIn: parent
            visible: key.iconName !== ""
            width: 24
            height: 24
            name: key.iconName
            color: App.theme.onSurface
        }
    }

    background: Rectangle {
        radius: App.theme.radius
        color: key.down ? Qt.darker(App.theme.raisedSurface, 1.15) : App.theme.raisedSurface

        FocusBorder {
            shown: key.activeFocus
        }
    }
}
