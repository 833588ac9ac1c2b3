import QtQuick
import Telvora.Shell
import Telvora.Player

// What lies over the picture, bottom to top: black until ready, the spinner and its line, the
// feedback badge, the error panel, the channel panel (full screen), the controls column and
// the focus ring.
Item {
    id: overlay
    required property PlayerControls controls
    required property Item focusArea
    readonly property PlayerController controller: controls.controller
    property bool hasBack: false
    property string channelName
    property string channelCategory
    property string vodTitle
    property bool hasPreviousEpisode: false
    property bool hasNextEpisode: false
    property bool isFavourite: false
    property var channelModel: null
    property Component channelRowDelegate: null
    property Component nowNextDelegate: null
    readonly property Item playButton: controlBar.playButton
    readonly property bool onScreen: controls.controlsOnScreen
    signal back()
    signal previousEpisode()
    signal nextEpisode()
    signal favouriteToggled()

    clip: true

    Rectangle {
        objectName: "blackLayer"
        anchors.fill: parent
        color: "black"
        visible: overlay.controls.blackShown
    }
    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: overlay.controls.spinnerShown
        LoadingSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            color: "white"
        }
        Text {
            objectName: "loadingText"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: overlay.controls.loadingText
            color: "white"
            font.family: App.theme.fontFamily
            font.pixelSize: 14
            textFormat: Text.PlainText
        }
    }
    PlayerFeedbackBadge {
        anchors.centerIn: parent
        controls: overlay.controls
    }
    Loader {
        anchors.centerIn: parent
        // The message wraps inside this width; the height follows the panel.
        width: Math.min(420, overlay.width - 32)
        active: overlay.controller && overlay.controller.error >= 0
        sourceComponent: PlayerErrorPanel {
            controls: overlay.controls
        }
    }
    Loader {
        id: panelLoader
        active: overlay.controls.fullscreen && overlay.controller && overlay.controller.channelPanelOpen
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height - 48
        sourceComponent: ChannelPanel {
            height: panelLoader.height
            controls: overlay.controls
            model: overlay.channelModel
            category: overlay.channelCategory
            rowDelegate: overlay.channelRowDelegate
        }
        onLoaded: item.list.forceActiveFocus()
        onActiveChanged: if (!active && overlay.controls.fullscreen) overlay.focusArea.focusSelfLater()
    }
    // What the controls cover at the bottom while shown: a notice keeps above it.
    readonly property real bottomControlsHeight: column.visible ? controlBar.height : 0
    Item {
        id: column
        objectName: "controlsColumn"
        anchors.fill: parent
        opacity: overlay.onScreen ? 1 : 0
        visible: opacity > 0
        // Hidden controls take no pointer and no focus (the player takes it back).
        enabled: overlay.onScreen
        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }

        PlayerHeader {
            id: header
            visible: overlay.hasBack
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            controls: overlay.controls
            channelName: overlay.channelName
            channelCategory: overlay.channelCategory
            vodTitle: overlay.vodTitle
            onBack: overlay.back()
            HoverHandler {
                onHoveredChanged: overlay.controller.setPointerOverControls(hovered)
            }
        }
        PlayerControlBar {
            id: controlBar
            objectName: "playerControlBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            controls: overlay.controls
            hasPreviousEpisode: overlay.hasPreviousEpisode
            hasNextEpisode: overlay.hasNextEpisode
            isFavourite: overlay.isFavourite
            nowNextDelegate: overlay.nowNextDelegate
            onPreviousEpisode: overlay.previousEpisode()
            onNextEpisode: overlay.nextEpisode()
            onFavouriteToggled: overlay.favouriteToggled()
            HoverHandler {
                onHoveredChanged: overlay.controller.setPointerOverControls(hovered)
            }
        }
    }
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        color: "transparent"
        border.width: 3
        border.color: App.theme.focusColor
        visible: !overlay.controls.fullscreen && overlay.focusArea.primaryFocus && FocusHighlight.traditional
    }
}
