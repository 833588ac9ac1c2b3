import QtQuick
import Telvora.Shell
import Telvora.Player

// A player's picture with its gestures and overlay, over the controls: inside PlayerView, and
// on the bridge player's own full-screen page. The picture is libmpv's video item, or the
// bridge's video view whose native end draws it.
PlayerFocusArea {
    id: area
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
    property Component titleDelegate: null
    readonly property PlayerOverlay overlay: overlayPart

    signal back()
    signal previousEpisode()
    signal nextEpisode()
    signal favouriteToggled()

    playButton: overlayPart.playButton

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    Loader {
        anchors.fill: parent
        active: area.controls !== null && area.controls.drawsVideo
        sourceComponent: MpvVideoItem {
            player: area.controls.mediaPlayer
        }
    }
    Loader {
        anchors.fill: parent
        active: area.controls !== null && area.controls.usesExo
        sourceComponent: ExoVideoView {
            objectName: "exoVideoView"
            player: area.controls.mediaPlayer
            fit: area.controls.controller ? area.controls.controller.fitIndex : 0
            nativeSurface: true
            active: area.visible
        }
    }
    TapHandler {
        id: tap
        property bool boosting: false
        onPressedChanged: {
            if (pressed)
                area.controls.pointerPressed(point.device.type === PointerDevice.TouchScreen);
            else if (boosting) {
                boosting = false;
                area.controls.longPressed(false);
            }
        }
        onTapped: area.controls.tapped()
        onDoubleTapped: area.controls.doubleTapped()
        onLongPressed: {
            boosting = true;
            area.controls.longPressed(true);
        }
    }
    HoverHandler {
        // Only a real movement counts: hover is delivered again when the picture moves
        // under a cursor that stays put.
        property point last: Qt.point(-1, -1)
        cursorShape: area.controls && area.controls.controlsShown ? Qt.ArrowCursor : Qt.BlankCursor
        onPointChanged: {
            const p = point.scenePosition;
            if (p.x === last.x && p.y === last.y)
                return;
            last = p;
            if (area.controls && area.controls.controller)
                area.controls.controller.showControls();
        }
    }
    PlayerOverlay {
        id: overlayPart
        anchors.fill: parent
        controls: area.controls
        focusArea: area
        hasBack: area.hasBack
        channelName: area.channelName
        channelCategory: area.channelCategory
        vodTitle: area.vodTitle
        hasPreviousEpisode: area.hasPreviousEpisode
        hasNextEpisode: area.hasNextEpisode
        isFavourite: area.isFavourite
        channelModel: area.channelModel
        channelRowDelegate: area.channelRowDelegate
        nowNextDelegate: area.nowNextDelegate
        titleDelegate: area.titleDelegate
        onBack: area.back()
        onPreviousEpisode: area.previousEpisode()
        onNextEpisode: area.nextEpisode()
        onFavouriteToggled: area.favouriteToggled()
    }
}
