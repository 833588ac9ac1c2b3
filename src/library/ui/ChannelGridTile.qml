import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources
import Telvora.Library

// A channel of the grid: its logo in a square card, its name with the source badge, and the
// programme on now (else its category).
TvFocusable {
    id: tile
    // The arrows go on from the row clicked.
    focusOnClick: true
    required property channelItem channel
    required property int index
    property ChannelsHolder holder: null
    property ProgrammeGuide guide: holder ? holder.programmeGuide : null

    autofocus: false
    implicitWidth: 127
    implicitHeight: card.height + 6 + title.implicitHeight + caption.implicitHeight

    Rectangle {
        id: card
        objectName: "logoCard"
        width: tile.width
        height: tile.width
        color: App.theme.raisedSurface
        border.width: 1
        border.color: App.theme.outline
        LogoImage {
            anchors.fill: parent
            anchors.margins: 1
            url: tile.channel.logo
            decodeWidth: 256
            fit: LogoImage.Contain
            placeholder: LogoPlaceholder {
                objectName: "logoPlaceholder"
                name: tile.channel.displayName
            }
        }
    }
    ChannelTitleLabel {
        id: title
        y: card.height + 6
        width: tile.width
        channel: tile.channel
        holder: tile.holder
        pixelSize: 12
        weight: 600
    }
    NowPlayingCaption {
        id: caption
        objectName: "tileCaption"
        y: title.y + title.implicitHeight
        width: tile.width
        guide: tile.guide
        channel: tile.channel
        priority: tile.index
        fontSize: 11
        fallback: tile.channel.category === "" ? null : categoryText
    }
    Component {
        id: categoryText
        Text {
            objectName: "tileCategory"
            text: tile.channel.category
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: App.theme.font(11, 400)
            color: App.theme.mutedText
        }
    }
}
