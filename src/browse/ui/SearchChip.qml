import QtQuick
import Telvora.Shell

// A scope chip: a pill, filled with a semi-bold label when it is the chosen scope, outlined
// with a regular one otherwise.
TvFocusable {
    id: chip
    property string label
    property bool chosen

    selected: chosen
    autofocus: false
    implicitWidth: text.implicitWidth + 28
    implicitHeight: 34

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.chosen ? App.theme.accent : "transparent"
        border.width: chip.chosen ? 0 : 1
        border.color: App.theme.outline
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        font: App.theme.font(12, chip.chosen ? 600 : 400)
        color: chip.chosen ? App.theme.onAccent : App.theme.onSurface
    }
}
