import QtQuick
import Telvora.Shell
import Telvora.Player

// The failure's message and Retry, centred.
Column {
    id: panel
    required property PlayerControls controls
    spacing: 12
    width: parent ? parent.width : 420

    LineIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 40
        height: 40
        name: "error"
        color: "white"
    }
    Text {
        objectName: "errorText"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: panel.controls.errorText
        color: "white"
        font.family: App.theme.fontFamily
        font.pixelSize: 15
        textFormat: Text.PlainText
    }
    FocusActionWrapper {
        id: retry
        objectName: "retryButton"
        anchors.horizontalCenter: parent.horizontalCenter
        width: retryRow.implicitWidth + 32
        height: 40
        onActivate: panel.controls.controller.restart()
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: retry.focused ? "white" : "transparent"
            border.color: "white"
            border.width: 1
        }
        Row {
            id: retryRow
            anchors.centerIn: parent
            spacing: 8
            LineIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: "refresh"
                color: retry.focused ? "black" : "white"
            }
            Text {
                objectName: "retryText"
                anchors.verticalCenter: parent.verticalCenter
                text: App.tx("Retry", "Réessayer")
                color: retry.focused ? "black" : "white"
                font: App.theme.font(14, 800)
                textFormat: Text.PlainText
            }
        }
    }
}
