import QtQuick
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// The film selected beside the films grid: poster, name and rating, the meta line, the synopsis
// once its details are in, Play (the film recorded, then the resume question) and the favourite
// star, with the resume note and, after key input, the favourite hint.
VodPreviewPane {
    id: pane
    objectName: "filmPreviewPane"
    required property FilmsHolder films
    // The page the pane is on: the player page and the question are pushed over it.
    required property Navigator navigator
    required property Route route
    // The selected film (a route argument's value), or undefined.
    property var film

    NavigatorVodScreenContext {
        id: context
        navigator: pane.navigator
        route: pane.route
    }
    paneState: FilmPreviewState {
        id: screenState
        films: pane.films
        context: context
        film: pane.film
    }

    posterUrl: screenState.posterUrl

    actions: [
        VodActionButton {
            objectName: "playButton"
            dense: true
            kind: "solid"
            iconName: "play"
            text: screenState.playLabel
            onClicked: screenState.play()
        },
        FavoriteToggleButton {
            objectName: "favoriteButton"
            dense: true
            favorite: screenState.favorite
            text: screenState.favoriteLabel
            onClicked: screenState.toggleFavorite()
        },
        ThemeText {
            objectName: "resumeNote"
            visible: text !== ""
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: screenState.resumeNote
            color: App.theme.mutedText
            maximumLineCount: 1
        }
    ]
    below: ThemeText {
        objectName: "favoriteHint"
        visible: FocusHighlight.traditional
        width: parent.width
        role: App.theme.labelSmall
        text: screenState.favoriteHint
        color: App.theme.mutedText
        wrapMode: Text.Wrap
    }
}
