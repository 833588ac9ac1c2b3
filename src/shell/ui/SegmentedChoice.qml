import QtQuick
import Telvora.Shell

// One segment of a three-way choice row: a focusable with the shell's focus highlight, which a
// tap, a click or OK chooses. It never changes its own `current`: the row is rebuilt from the
// holder its action updates. It is never the list's selected row, so focus entering the row
// does not jump to it.
TvFocusable {
    id: segment
    property string label: ""
    // The segment of the value in force.
    property bool current: false
    property bool dividers: false
    signal activated()

    implicitHeight: text.implicitHeight + 22
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: current

    onSelect: segment.activated()
    Keys.onSpacePressed: segment.activated()

    Rectangle {
        anchors.fill: parent
        color: segment.current ? App.theme.accent : "transparent"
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
        objectName: "segmentLabel"
        anchors.centerIn: parent
        text: segment.label
        textFormat: Text.PlainText
        font: App.theme.font(13, segment.current ? 800 : 400)
        color: segment.current ? App.theme.onAccent : App.theme.mutedText
    }
}
