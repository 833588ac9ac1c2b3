import QtQuick
import Telvora.Shell

// A hint line under a category panel, such as how to move a category.
Item {
    id: hint
    property string text

    implicitWidth: 300
    implicitHeight: line.implicitHeight + 12

    Row {
        id: line
        x: 20
        width: hint.width - 40
        spacing: 8
        LineIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: "touch"
            color: App.theme.mutedText
        }
        Text {
            objectName: "hintText"
            width: line.width - 23
            text: hint.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: App.theme.font(12, 400)
            color: App.theme.mutedText
        }
    }
}
