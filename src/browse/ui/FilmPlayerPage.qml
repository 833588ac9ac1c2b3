import QtQuick
import Telvora.Shell
import Telvora.Browse

// A film full screen: the player over the film's address with the login of its playlist; its
// progress is stored with every report. Back, and leaving full screen, close the page.
VodPlayerPage {
    id: page
    objectName: "filmPlayerPage"

    playerState: FilmPlayerState {
        id: screenState
        context: page.context
        film: page.route ? page.route.arguments.film : undefined
        startPosition: page.route ? page.route.arguments.start : undefined
    }

    Component.onCompleted: screenState.start()
}
