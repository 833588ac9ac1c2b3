import QtQuick
import Telvora.Shell

// A category of the results: a folder for live categories, a video collection for film and
// series ones, the name on one line and the item count at the end.
TvFocusable {
    id: tile
    property string name
    property int count
    property bool live

    implicitHeight: 52

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: App.theme.outline
    }
    LineIcon {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        name: tile.live ? "folder" : "vodFolder"
        lineWidth: 1.8
        color: App.theme.mutedText
    }
    ThemeText {
        objectName: "categoryName"
        x: glyph.x + glyph.width + 14
        width: countText.x - x - 12
        anchors.verticalCenter: parent.verticalCenter
        role: App.theme.bodyLarge
        text: tile.name
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        id: countText
        objectName: "categoryCount"
        x: tile.width - width - 16
        anchors.verticalCenter: parent.verticalCenter
        text: String(tile.count)
        textFormat: Text.PlainText
        font.family: "JetBrains Mono"
        font.pixelSize: 12
        color: App.theme.mutedText
    }
}
