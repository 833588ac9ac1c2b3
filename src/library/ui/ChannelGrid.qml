import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources
import Telvora.Library

// The channel grid over a channel list model (rows read as they are shown): columns by the
// window's size class, tiles made as they scroll into view.
FocusPanel {
    id: grid
    // A channel list model (the channels holder's `channels`, or a search's).
    required property CatalogueListModel model
    // The badge's playlists and the programme views' guide; none shows neither.
    property ChannelsHolder holder: null
    property ProgrammeGuide guide: holder ? holder.programmeGuide : null
    // The width of the media (the window's, the density zoom taken out) chooses the size class.
    property real windowWidth: App.mediaWidth > 0 ? App.mediaWidth : Window.width
    // The scaled size of a 1-point text.
    property real textScale: 1.0
    readonly property var layout: GridLayouts.channel(windowWidth, width - 40, textScale)
    readonly property alias view: view

    // The tile at `index` was chosen; the list is `model`.
    signal channelSelected(int index, channelItem channel)

    FocusGridView {
        id: view
        objectName: "channelGridView"
        x: 20
        width: Math.max(0, grid.width - 40 + grid.layout.columnSpacing + 0.5)
        height: grid.height
        model: grid.model
        cellWidth: grid.layout.cellWidth + grid.layout.columnSpacing
        cellHeight: grid.layout.cellHeight + grid.layout.rowSpacing

        delegate: ChannelGridTile {
            id: tile
            required property var model
            objectName: "channelTile-" + index
            width: grid.layout.cellWidth
            height: grid.layout.cellHeight
            channel: model.channel
            holder: grid.holder
            guide: grid.guide
            onSelect: grid.channelSelected(index, channel)
        }
    }
}
