import QtQuick
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// The frame of a film or an episode full screen: the player over the state's address, or what
// says it cannot play. Back, and leaving full screen, close the page.
Rectangle {
    id: page
    required property Route route
    required property Navigator navigator
    // Tests play on the fake back-end; else the player makes its own.
    property PlayerController playerController: null
    // The page's player state, made over `context`; an episode's player also steps to the
    // previous and the next episode.
    property PlayerViewSource playerState: null
    property bool isEpisode: false
    readonly property alias context: screenContext

    signal previousEpisode()
    signal nextEpisode()

    color: "black"

    NavigatorVodScreenContext {
        id: screenContext
        navigator: page.navigator
        route: page.route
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
            active: page.playerState.playable
            focus: true
            sourceComponent: PlayerView {
                objectName: "playerView"
                focus: true
                controller: page.playerController
                source: page.playerState
                vod: true
                isEpisode: page.isEpisode
                channelName: page.playerState.title
                vodTitle: page.playerState.title
                hasPreviousEpisode: page.isEpisode && page.playerState.hasPrevious
                hasNextEpisode: page.isEpisode && page.playerState.hasNext
                hasBack: true
                autoHideControls: true
                fullscreenRequest: page.playerState.fullscreenRequest
                routeCurrent: page.navigator !== null && page.navigator.top === page.route
                onBack: screenContext.leavePage()
                onExitedFullscreen: screenContext.leavePage()
                onPreviousEpisode: page.previousEpisode()
                onNextEpisode: page.nextEpisode()
            }
        }
        PlayerUnavailable {
            anchors.fill: parent
            visible: !page.playerState.playable
            navigator: page.navigator
            text: page.playerState.unavailableText
        }
    }
}
