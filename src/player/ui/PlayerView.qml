import QtQuick
import Telvora.Shell
import Telvora.Player

// The one element that plays anything: the picture and its overlay, the gestures and keys,
// and full screen through the window's layer (the native bridge: its own full-screen page). The page gives what plays, the list to zap
// through (its count, the current row, the panel's model and row delegate) and its callbacks
// as signal handlers.
Item {
    id: view
    property string channelName
    property string channelUrl
    property string channelCategory
    property bool vod: false
    property bool isEpisode: false
    property string vodTitle
    property real startSeconds: -1
    property bool hasPreviousEpisode: false
    property bool hasNextEpisode: false
    // Shows the header with Back (the film and episode pages).
    property bool hasBack: false
    property bool autoHideControls: true
    property bool isFavourite: false
    property bool routeCurrent: true
    // The page the player plays on: its pops meet the player's back rule first.
    property Route route: null
    // The list to zap through (the previous and next buttons, the channel keys).
    property int channelCount: 0
    property int currentChannelIndex: -1
    // The full-screen channel panel's rows (a row chosen there comes back as zap(index)) and
    // the playing channel's row among them.
    property var channelModel: null
    property int panelCurrentIndex: currentChannelIndex
    property Component channelRowDelegate: null
    // The live control bar's first line, and the channel's name in the header.
    property Component nowNextDelegate: null
    property Component titleDelegate: null
    property FullscreenRequest fullscreenRequest: null
    // A controller made elsewhere (tests); else the view makes its own at start.
    property PlayerController controller: null
    property bool autoStart: true
    // A page's state that builds the whole view (its callbacks, what plays); the properties
    // above then only drive what the screen shows.
    property PlayerViewSource source: null
    readonly property PlayerControls controls: controls
    readonly property bool fullscreen: controls.fullscreen

    signal back()
    signal channelSelected(int index)
    signal zap(int index)
    signal previousEpisode()
    signal nextEpisode()
    signal exitedFullscreen()
    signal favouriteToggled()
    signal progress(real positionSeconds, real durationSeconds)
    signal finished()

    function start() { controls.start(); view.started = true; takeFullscreenRequest(); }
    // The page's pop veto: false while the back action is refused in full screen.
    function backAllowed() { return controls.backAllowed(); }
    function takeFullscreenRequest() {
        if (view.fullscreenRequest && view.fullscreenRequest.pending)
            Qt.callLater(function () {
                if (view.fullscreenRequest && view.fullscreenRequest.take())
                    controls.requestFullscreen();
            });
    }
    property bool started: false

    PlayerControls {
        id: controls
        controller: view.controller
        channelName: view.channelName
        channelUrl: view.channelUrl
        vod: view.vod
        isEpisode: view.isEpisode
        vodTitle: view.vodTitle
        startSeconds: view.startSeconds
        hasPreviousEpisode: view.hasPreviousEpisode
        hasNextEpisode: view.hasNextEpisode
        source: view.source
        autoHideControls: view.autoHideControls
        // The picture's own width: the full-screen layer's while it shows there.
        availableWidth: content.width
        subtitleLift: content.height > 0 ? area.overlay.controlBarHeight / content.height : 0
        channelCount: view.channelCount
        currentChannelIndex: view.currentChannelIndex
        panelCurrentIndex: view.panelCurrentIndex
        route: view.route
        // Covered by another page (the bridge's live playback stops meanwhile).
        active: view.visible
        viewItem: view
        onChannelSelected: index => view.channelSelected(index)
        onZapSelected: index => view.zap(index)
        onPreviousEpisode: view.previousEpisode()
        onNextEpisode: view.nextEpisode()
        onExitedFullscreen: view.exitedFullscreen()
        onProgress: (position, duration) => view.progress(position, duration)
        onFinished: view.finished()
        onTracksSheetRequested: {
            sheet.returnFocus = view.Window.activeFocusItem;
            sheet.open();
        }
    }
    Component.onCompleted: if (autoStart) start()
    Component.onDestruction: controls.dispose()
    Connections {
        target: view.fullscreenRequest
        function onTriggered() { if (view.started) view.takeFullscreenRequest(); }
    }

    Item {
        id: content
        objectName: "playerContent"
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        // Read by the window's notice while this picture is in full screen.
        readonly property real noticeInset: area.overlay.bottomControlsHeight

        PlayerSurface {
            id: area
            objectName: "player"
            anchors.fill: parent
            controls: controls
            fullscreenItem: content
            routeCurrent: view.routeCurrent
            hasBack: view.hasBack
            channelName: view.channelName
            channelCategory: view.channelCategory
            vodTitle: view.vodTitle
            hasPreviousEpisode: view.hasPreviousEpisode
            hasNextEpisode: view.hasNextEpisode
            isFavourite: view.isFavourite
            channelModel: view.channelModel
            channelRowDelegate: view.channelRowDelegate
            nowNextDelegate: view.nowNextDelegate
            titleDelegate: view.titleDelegate
            onBack: view.back()
            onPreviousEpisode: view.previousEpisode()
            onNextEpisode: view.nextEpisode()
            onFavouriteToggled: view.favouriteToggled()
        }
    }
    TracksSheet {
        id: sheet
        // The sheet gives the keys back where they were (a control of the bar), else to the
        // player: a closed sheet never leaves the focus on nothing.
        property Item returnFocus: null
        controls: controls
        onClosed: {
            const back = returnFocus;
            returnFocus = null;
            let inside = false;
            for (let item = back; item && !inside; item = item.parent)
                inside = item === area && back !== area;
            if (inside && back.visible)
                back.forceActiveFocus();
            else
                area.forceActiveFocus();
        }
    }
}
