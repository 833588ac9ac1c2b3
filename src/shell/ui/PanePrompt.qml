import QtQuick
import Telvora.Shell

// A centred prompt in monospace type, for an empty pane.
Item {
    property string text: ""
    Text {
        anchors.centerIn: parent
        text: parent.text
        textFormat: Text.PlainText
        font.family: "JetBrains Mono"
        font.pixelSize: 13
        font.letterSpacing: 0.1
        color: App.theme.mutedText
    }
}
