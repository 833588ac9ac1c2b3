import QtQuick
import Telvora.Shell
import Telvora.Browse

// An episode full screen, stepping to the previous or next episode of the whole series; an
// episode that ends goes on with the next one (with a notice) or closes the page after the last.
VodPlayerPage {
    id: page
    objectName: "episodePlayerPage"
    isEpisode: true

    playerState: EpisodePlayerState {
        id: screenState
        context: page.context
        series: page.route ? page.route.arguments.series : undefined
        details: page.route ? page.route.arguments.details : undefined
        episode: page.route ? page.route.arguments.episode : undefined
        startPosition: page.route ? page.route.arguments.start : undefined
    }

    onPreviousEpisode: screenState.stepToPrevious()
    onNextEpisode: screenState.stepToNext()

    Component.onCompleted: screenState.start()
}
