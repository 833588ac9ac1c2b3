import QtQuick
import Telvora.Shell
import Telvora.Browse

// A film's page: the poster, its facts, Play (or "Resume at …" with Start over), the favourite
// star, then the synopsis and the panel's rows once they are in.
VodDetailsPage {
    id: page
    objectName: "filmDetailsPage"
    required property FilmsHolder films

    pageState: FilmDetailsState {
        id: screenState
        films: page.films
        context: page.context
        film: page.route ? page.route.arguments.film : undefined
    }

    posterUrl: screenState.posterUrl
    loading: screenState.loading

    actions: [
        VodActionButton {
            id: playButton
            objectName: "playButton"
            kind: "solid"
            iconName: "play"
            text: screenState.playLabel
            onClicked: screenState.play()
        },
        VodActionButton {
            objectName: "startOverButton"
            visible: screenState.canStartOver
            iconName: "refresh"
            text: screenState.startOverLabel
            onClicked: screenState.startOver()
        },
        FavoriteToggleButton {
            objectName: "favoriteButton"
            favorite: screenState.favorite
            text: screenState.favoriteLabel
            onClicked: screenState.toggleFavorite()
        }
    ]

    Component.onCompleted: {
        screenState.start();
        Focus.requestFocusAfterFrame(playButton);
    }
}
