import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Player
import Telvora.Sources
import Telvora.Browse

// A channel playing on a compact window: the player on top, whose controls stay, then the
// channel's name, category and programme guide.
Rectangle {
    id: page
    objectName: "compactChannelPage"
    required property Navigator navigator
    required property Route route
    required property ChannelsHolder channels
    // A controller made elsewhere (tests); else the player makes its own.
    property PlayerController playerController: null
    readonly property CompactChannelPageState pageState: pageState

    color: App.theme.background

    CompactChannelPageState {
        id: pageState
        channels: page.channels
        channelList: page.route.arguments.channelList
        initialChannel: page.route.arguments.channel
    }

    Item {
        id: topRow
        width: parent.width
        height: 60
        PageBackButton {
            id: back
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.navigator.maybePop()
        }
        ThemeText {
            objectName: "compactPageTitle"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            role: App.theme.titleLarge
            text: App.tx("Live", "Direct")
            elide: Text.ElideRight
        }
    }

    Flickable {
        id: scroll
        y: topRow.height
        width: parent.width
        height: parent.height - y
        clip: true
        contentWidth: width
        contentHeight: column.height + 24
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: scroll.width
            spacing: 14
            Item {
                width: parent.width
                height: Math.min(parent.width * 9 / 16, scroll.height)
                LivePlayerView {
                    id: player
                    objectName: "compactPlayer"
                    anchors.centerIn: parent
                    height: parent.height
                    width: height * 16 / 9
                    controller: page.playerController
                    shown: pageState.current
                    holder: page.channels
                    route: page.route
                    autoHideControls: false
                    routeCurrent: page.navigator !== null && page.navigator.top === page.route
                    channelCount: pageState.channelCount
                    currentChannelIndex: pageState.currentIndex
                    channelModel: pageState.panelChannels
                    panelCurrentIndex: pageState.panelCurrentIndex
                    onChannelSelected: (index) => pageState.switchToRow(index)
                    onZap: (index) => pageState.switchToPanelRow(index)
                    isFavourite: pageState.currentIsFavorite
                    onFavouriteToggled: pageState.toggleCurrentFavorite()
                }
            }
            Column {
                x: 20
                width: parent.width - 40
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 10
                    LiveBadge {
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    ChannelTitleLabel {
                        objectName: "compactChannelTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x
                        channel: pageState.current.item
                        holder: page.channels
                        pixelSize: 16
                        weight: 700
                    }
                }
                ThemeText {
                    objectName: "compactChannelCategory"
                    visible: pageState.current.hasCategory
                    width: parent.width
                    role: App.theme.labelSmall
                    color: App.theme.mutedText
                    text: pageState.current.category
                    elide: Text.ElideRight
                }
                ChannelProgrammeList {
                    width: parent.width
                    guide: page.channels ? page.channels.programmeGuide : null
                    channel: pageState.current.item
                }
            }
        }
    }
}
