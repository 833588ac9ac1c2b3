import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Player
import Telvora.Sources
import Telvora.Browse

// The wide live browser's preview: the chosen channel playing in a 16:9 player whose controls
// hide themselves, its badge, name and category, and its programme guide. Channels chosen
// inside the player come back to the screen's state.
Flickable {
    id: pane
    required property LiveHomeScreenState screenState
    property ChannelsHolder holder: screenState.channels
    // A controller made elsewhere (tests); else the player makes its own.
    property PlayerController playerController: null
    property bool routeCurrent: true
    readonly property alias player: player

    clip: true
    contentWidth: width
    contentHeight: column.height + 40
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        x: 20
        y: 20
        width: pane.width - 40
        spacing: 14

        Item {
            id: box
            width: parent.width
            height: width * 9 / 16
            LivePlayerView {
                id: player
                objectName: "previewPlayer"
                anchors.fill: parent
                controller: pane.playerController
                shown: pane.screenState.channel
                holder: pane.holder
                autoHideControls: true
                fullscreenRequest: pane.screenState.fullscreenRequest
                routeCurrent: pane.routeCurrent
                channelCount: pane.screenState.selectionChannelCount
                currentChannelIndex: pane.screenState.currentChannelIndex
                channelModel: pane.screenState.panelChannels
                panelCurrentIndex: pane.screenState.panelCurrentIndex
                isFavourite: pane.screenState.channelIsFavorite
                onFavouriteToggled: pane.screenState.toggleChannelFavorite()
                onChannelSelected: (index) => pane.screenState.playerChannelSelectedAt(index)
                onZap: (index) => pane.screenState.zapToPanelRow(index)
                Component.onCompleted: pane.screenState.previewControls = player.controls
            }
        }
        Row {
            width: parent.width
            spacing: 10
            LiveBadge {
                anchors.verticalCenter: parent.verticalCenter
            }
            ChannelTitleLabel {
                objectName: "previewTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x
                channel: pane.screenState.channel.item
                holder: pane.holder
                pixelSize: 16
                weight: 700
            }
        }
        ThemeText {
            objectName: "previewCategory"
            visible: pane.screenState.channel.hasCategory
            width: parent.width
            role: App.theme.labelSmall
            color: App.theme.mutedText
            text: pane.screenState.channel.category
            elide: Text.ElideRight
        }
        ChannelProgrammeList {
            width: parent.width
            guide: pane.holder ? pane.holder.programmeGuide : null
            channel: pane.screenState.channel.item
        }
    }
}
