import QtQuick
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// An episode full screen, stepping to the previous or next episode of the whole series; an
// episode that ends goes on with the next one (with a notice) or closes the page after the last.
Rectangle {
    id: page
    objectName: "episodePlayerPage"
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
    EpisodePlayerState {
        id: screenState
        context: context
        series: page.route ? page.route.arguments.series : undefined
        details: page.route ? page.route.arguments.details : undefined
        episode: page.route ? page.route.arguments.episode : undefined
        startPosition: page.route ? page.route.arguments.start : undefined
    }

    ScreenBody {
        anchors.fill: parent
        navigator: page.navigator
        route: page.route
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
                isEpisode: true
                channelName: screenState.title
                vodTitle: screenState.title
                hasPreviousEpisode: screenState.hasPrevious
                hasNextEpisode: screenState.hasNext
                hasBack: true
                autoHideControls: true
                fullscreenRequest: screenState.fullscreenRequest
                routeCurrent: page.navigator !== null && page.navigator.top === page.route
                onBack: context.leavePage()
                onExitedFullscreen: context.leavePage()
                onPreviousEpisode: screenState.stepToPrevious()
                onNextEpisode: screenState.stepToNext()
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
