import QtQuick
import Telvora.Shell
import Telvora.Player

// A short feedback (the speed boost's "2×"): icon and bold text on a dark translucent pill.
Rectangle {
    id: badge
    required property PlayerControls controls
    objectName: "feedbackBadge"
    visible: controls.feedbackShown
    width: row.implicitWidth + 32
    height: 44
    radius: 22
    color: Qt.rgba(0, 0, 0, 0.6)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        LineIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            name: badge.controls.feedbackIcon
            color: "white"
        }
        Text {
            objectName: "feedbackText"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.controls.feedbackText
            color: "white"
            font: App.theme.font(18, 800)
            textFormat: Text.PlainText
        }
    }
}
