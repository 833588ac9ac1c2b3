import QtQuick
import Telvora.Shell
import Telvora.Library

// One key of the PIN pad: a digit in bold, or an icon. A tap, a click or OK on the focused key
// presses it; the focus highlight is the shell's.
TvFocusable {
    id: key
    property string text: ""
    property string iconName: ""

    implicitWidth: 80
    implicitHeight: 52
    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: App.theme.radius
        color: key.pressed ? Qt.darker(App.theme.raisedSurface, 1.15) : App.theme.raisedSurface
    }
    Text {
        anchors.centerIn: parent
        visible: key.iconName === ""
        text: key.text
        textFormat: Text.PlainText
        font: App.theme.font(22, 800)
        color: App.theme.onSurface
    }
    LineIcon {
        anchors.centerIn: parent
        visible: key.iconName !== ""
        width: 24
        height: 24
        name: key.iconName
        color: App.theme.onSurface
    }
}
