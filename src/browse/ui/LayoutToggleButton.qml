import QtQuick
import Telvora.Shell
import Telvora.Browse

// A square 40 × 40 icon button of the channel list page's top bar, filled when chosen.
TvFocusable {
    id: button
    property string icon
    property bool chosen: false

    implicitWidth: 40
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: App.theme.radius
        color: button.chosen ? App.theme.accent : "transparent"
        border.width: App.theme.outlineWidth
        border.color: button.chosen ? App.theme.accent : App.theme.outline
    }
    LineIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        name: button.icon
        color: button.chosen ? App.theme.onAccent : App.theme.onSurface
    }
}
