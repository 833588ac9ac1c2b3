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
    implicitHeight: card.height + 6 + title.implicitHeight + caption.implicitHeight + inset
    // The focus border is drawn inside the tile's edge, over its content: the texts keep clear
    // of it on both sides (a right-to-left title starts at the right).
    readonly property int inset: App.theme.focusBorderWidth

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
        x: tile.inset
        y: card.height + 6
        width: tile.width - 2 * tile.inset
        channel: tile.channel
        holder: tile.holder
        pixelSize: 12
        weight: 600
    }
    NowPlayingCaption {
        id: caption
        objectName: "tileCaption"
        x: tile.inset
        y: title.y + title.implicitHeight
        width: tile.width - 2 * tile.inset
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
