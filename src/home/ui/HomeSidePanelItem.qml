import QtQuick
import Telvora.Shell
import Telvora.Home

// One destination of the side panel: icon and full label; the current one is tinted, with a
// bar on its left edge.
TvFocusable {
    id: item
    property int index: 0
    property string label
    property bool isCurrent: false
    readonly property color tint: isCurrent ? App.theme.accent : App.theme.mutedText

    selected: isCurrent
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        visible: item.isCurrent
        color: Qt.rgba(App.theme.accent.r, App.theme.accent.g, App.theme.accent.b, 0.3)
    }
    Rectangle {
        visible: item.isCurrent
        width: 2
        height: parent.height
        color: App.theme.accent
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        HomeDestinationIcon {
            anchors.verticalCenter: parent.verticalCenter
            index: item.index
            size: 20
            color: item.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            text: item.label
            font: App.theme.font(14, item.isCurrent ? 800 : 400)
            color: item.tint
        }
    }
}
