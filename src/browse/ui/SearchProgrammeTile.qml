import QtQuick
import Telvora.Shell
import Telvora.Catalogue

// A programme on now: the channel's logo (its initial while there is none), the title, the
// channel and the times, and how far the programme has run when the row was made.
TvFocusable {
    id: tile
    property channelItem channel
    property string title
    // The channel and the times.
    property string detail
    property real progress

    implicitHeight: 76

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: App.theme.outline
    }
    Item {
        id: logoBox
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        LogoImage {
            anchors.fill: parent
            url: tile.channel.logo
            decodeWidth: 256
            fit: LogoImage.Contain
            placeholder: Rectangle {
                color: App.theme.raisedSurface
                Text {
                    objectName: "programmeInitial"
                    anchors.centerIn: parent
                    text: LogoLabels.initial(tile.channel.displayName)
                    textFormat: Text.PlainText
                    font: App.theme.font(14, 800)
                    color: App.theme.onSurface
                }
            }
        }
    }
    Column {
        x: logoBox.x + logoBox.width + 14
        width: tile.width - x - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        ThemeText {
            objectName: "programmeTitle"
            width: parent.width
            role: App.theme.bodyLarge
            weight: 600
            text: tile.title
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ThemeText {
            objectName: "programmeLine"
            width: parent.width
            // A left-to-right line whatever the channel's script, so the times keep their order.
            text: "\u200E" + tile.detail
            horizontalAlignment: Text.AlignLeft
            color: App.theme.mutedText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle {
            objectName: "programmeProgress"
            width: parent.width
            height: 3
            color: App.theme.outline
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, tile.progress))
                height: parent.height
                color: App.theme.accent
            }
        }
    }
}
