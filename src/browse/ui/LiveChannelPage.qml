import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Player
import Telvora.Sources
import Telvora.Browse

// A channel playing beside the list of its category, inside the home frame under the tab it
// was opened from. A switch to another category makes a new list, positioned with the current
// channel second; within a category the list keeps its scroll. Framed, so its root is a plain
// item.
Rectangle {
    id: page
    objectName: "liveChannelPage"
    required property Navigator navigator
    required property Route route
    required property ChannelsHolder channels
    // A controller made elsewhere (tests); else the player makes its own.
    property PlayerController playerController: null
    readonly property LiveChannelPageState pageState: pageState

    color: App.theme.background

    LiveChannelPageState {
        id: pageState
        channels: page.channels
        channelList: page.route.arguments.channelList
        openedByTouch: page.route.arguments.openedByTouch === true
        initialChannel: page.route.arguments.channel
        availableWidth: page.width
    }
    Component.onCompleted: pageState.start()

    KeyHandlerRegistration {
        onKeyEvent: (event) => {
            if (event.key !== Qt.Key_Escape || !event.isDown || !page.visible)
                return;
            if (!page.navigator || page.navigator.top !== page.route)
                return;
            // Full screen is the player's to leave; the player's back rule guards the pop.
            if (player.fullscreen)
                return;
            event.accepted = true;
            page.navigator.maybePop();
        }
    }

    FocusPanel {
        id: panel
        objectName: "channelPanel"
        width: pageState.panelWidth
        height: parent.height
        allowedDirections: FocusPanel.Up | FocusPanel.Down

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: App.theme.divider
        }
        Item {
            id: panelHeader
            width: parent.width - 1
            height: 76
            PageBackButton {
                id: back
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                onClicked: page.navigator.maybePop()
            }
            Column {
                anchors.left: back.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ThemeText {
                    objectName: "panelCount"
                    width: parent.width
                    role: App.theme.labelSmall
                    color: App.theme.mutedText
                    text: LiveTexts.channelCount(pageState.panelCount, App.language)
                    elide: Text.ElideRight
                }
                ThemeText {
                    objectName: "panelTitle"
                    width: parent.width
                    role: App.theme.titleMedium
                    text: pageState.current.hasCategory ? pageState.current.category
                                                        : App.tx("All channels", "Toutes les chaînes")
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
        // A new position epoch makes a new list, opened at the state's offset.
        Repeater {
            model: [pageState.positionEpoch]
            delegate: FocusListView {
                id: list
                objectName: "panelList"
                y: panelHeader.height
                width: panel.width - 1
                height: panel.height - y
                clip: true
                model: pageState.panelChannels
                delegate: ChannelListRow {
                    objectName: "panelRow"
                    width: list.width
                    height: 64
                    holder: page.channels
                    selected: channel.url === pageState.currentUrl
                    onSelect: pageState.tapRow(index)
                }
                Component.onCompleted: Qt.callLater(() => {
                    list.contentY = Math.min(pageState.initialOffset,
                                             Math.max(0, pageState.panelCount * 64 - list.height));
                })
            }
        }
    }

    Item {
        id: playerColumn
        x: panel.width
        width: parent.width - x
        height: parent.height

        FocusPanel {
            anchors.fill: parent
            allowedDirections: FocusPanel.Up | FocusPanel.Down

            Row {
                id: playerHeader
                x: 24
                width: parent.width - 48
                height: 76
                spacing: 10
                LiveBadge {
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x
                    spacing: 2
                    ChannelTitleLabel {
                        objectName: "pageChannelTitle"
                        width: parent.width
                        channel: pageState.current.item
                        holder: page.channels
                        pixelSize: 16
                        weight: 700
                    }
                    ThemeText {
                        objectName: "pageChannelCategory"
                        visible: pageState.current.hasCategory
                        width: parent.width
                        role: App.theme.labelSmall
                        color: App.theme.mutedText
                        text: pageState.current.category
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
            Flickable {
                y: playerHeader.height
                width: parent.width
                height: parent.height - y
                clip: true
                contentWidth: width
                contentHeight: content.height + 24
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: content
                    width: Math.min(pageState.playerContentWidth - 48, 1000)
                    x: (parent.width - width) / 2
                    spacing: 16
                    Item {
                        width: parent.width
                        height: width * 9 / 16
                        LivePlayerView {
                            id: player
                            objectName: "pagePlayer"
                            anchors.fill: parent
                            controller: page.playerController
                            shown: pageState.current
                            holder: page.channels
                            route: page.route
                            autoHideControls: true
                            fullscreenRequest: pageState.fullscreenRequest
                            routeCurrent: page.navigator !== null && page.navigator.top === page.route
                            // The side list is the zapping list and the panel's rows.
                            channelModel: pageState.panelChannels
                            channelCount: pageState.panelCount
                            currentChannelIndex: pageState.currentIndex
                            onChannelSelected: (index) => pageState.switchToRow(index)
                            isFavourite: pageState.currentIsFavorite
                            onFavouriteToggled: pageState.toggleCurrentFavorite()
                            onZap: (index) => pageState.switchToRow(index)
                        }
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
}
