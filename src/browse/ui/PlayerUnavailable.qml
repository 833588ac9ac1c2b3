import QtQuick
import Telvora.Shell

// A player page with nothing to play: the back arrow on top, the reason centred in white.
Item {
    id: panel
    property Navigator navigator: null
    property string text: ""

    DetailsBackBar {
        width: parent.width
        arrowOnly: true
        color: "white"
        navigator: panel.navigator
    }
    Text {
        objectName: "unavailableText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        text: panel.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        font: App.theme.font(14, 400)
    }
}
