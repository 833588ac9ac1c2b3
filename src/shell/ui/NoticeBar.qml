import QtQuick
import Telvora.Shell

// The notice of a NoticeCenter, at the bottom of its parent.
Rectangle {
    id: bar
    property NoticeCenter center: null
    readonly property bool shown: center !== null && center.showing

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: 16
    height: label.implicitHeight + 28
    color: App.theme.inverseSurface
    radius: App.theme.radius
    visible: shown
    z: 1000

    ThemeText {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: bar.center ? bar.center.text : ""
        color: App.theme.onInverseSurface
        wrapMode: Text.Wrap
    }
}
