import QtQuick
import Telvora.Shell

// "LIVE" on an accent pill, beside a playing channel's name.
Rectangle {
    objectName: "liveBadge"
    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: App.theme.accent
    Text {
        id: label
        objectName: "liveBadgeText"
        anchors.centerIn: parent
        text: App.tx("LIVE", "DIRECT")
        textFormat: Text.PlainText
        font: App.theme.font(11, 800)
        color: App.theme.onAccent
    }
}
