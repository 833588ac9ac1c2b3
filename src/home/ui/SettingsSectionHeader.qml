import QtQuick
import Telvora.Shell

// A section title of the settings list, in capitals, 20 px below the block before it and 8 px
// above its content.
Item {
    id: header
    property string title
    width: parent ? parent.width : 0
    implicitHeight: label.implicitHeight + 28

    ThemeText {
        id: label
        x: 20
        y: 20
        width: parent.width - 40
        role: App.theme.labelSmall
        color: App.theme.mutedText
        text: header.title.toUpperCase()
        elide: Text.ElideRight
    }
}
