import QtQuick
import Telvora.Shell

// The notice of a NoticeCenter, at the bottom of its parent, above what `clearOf` covers at
// the bottom (its `noticeInset`: a full-screen player's controls), so that both can be seen.
Rectangle {
    id: bar
    property NoticeCenter center: null
    property Item clearOf: null
    readonly property bool shown: center !== null && center.showing
    readonly property real bottomInset: clearOf && clearOf.noticeInset > 0 ? clearOf.noticeInset : 0

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: 16
    anchors.bottomMargin: 16 + bottomInset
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
