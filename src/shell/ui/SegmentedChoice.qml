import QtQuick
import Telvora.Shell

// One segment of a three-way choice row. It never changes its own selection: the row is rebuilt
// from the holder its action updates.
Item {
    id: segment
    property string label: ""
    property bool selected: false
    property bool dividers: false
    signal activated()

    implicitHeight: text.implicitHeight + 22
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        color: segment.selected ? App.theme.accent : "transparent"
    }
    Rectangle {
        visible: segment.dividers
        width: 1; height: parent.height
        anchors.left: parent.left
        color: App.theme.outline
    }
    Rectangle {
        visible: segment.dividers
        width: 1; height: parent.height
        anchors.right: parent.right
        color: App.theme.outline
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: segment.label
        textFormat: Text.PlainText
        font.family: App.theme.fontFamily
        font.pixelSize: 13
        font.weight: segment.selected ? 800 : 400
        color: segment.selected ? App.theme.onAccent : App.theme.mutedText
    }
    FocusBorder {
        shown: segment.activeFocus
    }
    MouseArea {
        anchors.fill: parent
        onClicked: segment.activated()
    }
    Keys.onReturnPressed: segment.activated()
    Keys.onEnterPressed: segment.activated()
    Keys.onSpacePressed: segment.activated()
}
