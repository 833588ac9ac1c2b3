import QtQuick
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// A film full screen: the player over the film's address with the login of its playlist; its
// progress is stored with every report. Back, and leaving full screen, close the page.
Rectangle {
    id: page
    objectName: "filmPlayerPage"
    required property Route route
    required property Navigator navigator
    // Tests play on the fake back-end; else the player makes its own.
    property PlayerController playerController: null

    color: "black"

    NavigatorVodScreenContext {
        id: context
        navigator: page.navigator
        route: page.route
    }
    FilmPlayerState {
        id: screenState
        context: context
        film: page.route ? page.route.arguments.film : undefined
        startPosition: page.route ? page.route.arguments.start : undefined
    }

    ScreenBody {
        anchors.fill: parent
        navigator: page.navigator
        route: page.route
        // In full screen the player takes Escape itself.
        canLeave: () => !(player.item && player.item.fullscreen)

        Loader {
            id: player
            anchors.fill: parent
            active: screenState.playable
            focus: true
            sourceComponent: PlayerView {
                objectName: "playerView"
                focus: true
                controller: page.playerController
                source: screenState
                vod: true
                isEpisode: false
                channelName: screenState.title
                vodTitle: screenState.title
                hasBack: true
                autoHideControls: true
                fullscreenRequest: screenState.fullscreenRequest
                routeCurrent: page.navigator !== null && page.navigator.top === page.route
                onBack: context.leavePage()
                onExitedFullscreen: context.leavePage()
            }
        }
        PlayerUnavailable {
            anchors.fill: parent
            visible: !screenState.playable
            navigator: page.navigator
            text: screenState.unavailableText
        }
    }

    Component.onCompleted: screenState.start()
}
