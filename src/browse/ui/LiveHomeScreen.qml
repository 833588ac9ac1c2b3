import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Player
import Telvora.Sources
import Telvora.Browse

// "/categories", the first home destination: an empty state without channels (or the
// channels being downloaded again), the category
// list on a compact window, else the three-pane browser. Shown inside the home frame, so its
// root is a plain item: the frame's content panel is the focus scope.
Rectangle {
    id: screen
    objectName: "liveHomeScreen"
    required property Route route
    required property Navigator navigator
    required property ChannelsHolder channels
    required property ParentalHolder parental
    // A controller made elsewhere (tests); else the preview's player makes its own.
    property PlayerController playerController: null
    readonly property LiveHomeScreenState screenState: liveState
    readonly property bool current: navigator !== null && navigator.top === route

    color: App.theme.background

    LiveHomeScreenState {
        id: liveState
        channels: screen.channels
        route: screen.route
        navigator: screen.navigator
        availableWidth: screen.width
    }
    NavigatorParentalDialogs {
        id: parentalDialogs
        navigator: screen.navigator
        route: screen.route
        holder: screen.parental
    }
    KeyHandlerRegistration {
        onKeyEvent: (event) => {
            if (event.key !== Qt.Key_Escape || !event.isDown || !screen.visible || !screen.current)
                return;
            // Full screen is the player's to leave.
            if (browserRepeater.count > 0 && browserRepeater.itemAt(0).playerFullscreen)
                return;
            if (liveState.handleEscape())
                event.accepted = true;
        }
    }
    AfterFirstFrame {
        onDrawn: liveState.refreshUsage()
    }

    function putUnderControl(category) {
        parentalDialogs.putCategoryUnderControl("live", category);
    }
    function openCategoryOrder() {
        screen.navigator.pushNamedRoute("/category-order");
    }

    Repeater {
        model: liveState.face === "empty" || liveState.face === "downloading" ? 1 : 0
        delegate: LiveEmptyState {
            anchors.fill: parent
            downloading: liveState.face === "downloading"
            onImportRequested: screen.navigator.pushNamedRoute("/add-playlist")
        }
    }
    Repeater {
        model: liveState.face === "compact" ? 1 : 0
        delegate: LiveCompactList {
            anchors.fill: parent
            screenState: liveState
            onOpen: (kind, category) => liveState.openListPage(kind, category, screen.navigator)
            onCategoryLongPressed: (category) => screen.putUnderControl(category)
            onCategoryOrderRequested: screen.openCategoryOrder()
        }
    }
    Repeater {
        id: browserRepeater
        model: liveState.face === "browser" ? 1 : 0
        delegate: LiveBrowser {
            width: screen.width
            height: screen.height
            screenState: liveState
            playerController: screen.playerController
            routeCurrent: screen.current
            onCategoryLongPressed: (category) => screen.putUnderControl(category)
            onCategoryOrderRequested: screen.openCategoryOrder()
        }
    }
}
