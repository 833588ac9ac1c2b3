import QtQuick
import Telvora.Shell

// What a picture's place shows while there is no picture: the name's first letters.
Item {
    id: placeholder
    property string name

    Text {
        anchors.centerIn: parent
        text: LogoLabels.placeholder(placeholder.name)
        font: App.theme.font(16, 800)
        color: App.theme.mutedText
        textFormat: Text.PlainText
    }
}
