import QtQuick
import Telvora.Shell

// A filter pill of the channel list page: filled with the accent colour when chosen.
TvFocusable {
    id: chip
    property string label
    property bool chosen: false

    selected: chosen
    implicitWidth: text.implicitWidth + 28
    implicitHeight: 32

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.chosen ? App.theme.accent : "transparent"
        border.width: chip.chosen ? 0 : App.theme.outlineWidth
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
