import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// The film selected beside the films grid: poster, name and rating, the meta line, the synopsis
// once its details are in, Play (the film recorded, then the resume question) and the favourite
// star, with the resume note and, after key input, the favourite hint. At most 60 % of the
// window high; it scrolls inside that.
Item {
    id: pane
    objectName: "filmPreviewPane"
    required property FilmsHolder films
    // The page the pane is on: the player page and the question are pushed over it.
    required property Navigator navigator
    required property Route route
    // The selected film (a route argument's value), or undefined.
    property var film

    implicitWidth: 480
    implicitHeight: Math.min(body.height + 32, (Window.height > 0 ? Window.height : 800) * 0.6)

    NavigatorVodScreenContext {
        id: context
        navigator: pane.navigator
        route: pane.route
    }
    FilmPreviewState {
        id: screenState
        films: pane.films
        context: context
        film: pane.film
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: body
            width: parent.width
            height: Math.max(poster.height, column.height)

            VodPoster {
                id: poster
                objectName: "poster"
                width: 110
                url: screenState.posterUrl
                name: screenState.name
                decodeWidth: 220
            }
            Column {
                id: column
                x: poster.width + 16
                width: body.width - x
                spacing: 8

                Row {
                    width: parent.width
                    spacing: 10
                    ThemeText {
                        objectName: "name"
                        width: Math.min(implicitWidth, parent.width - (rating.visible ? rating.width + 10 : 0))
                        role: App.theme.titleLarge
                        text: screenState.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FactsLine {
                        id: rating
                        visible: screenState.ratingText !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        ratingText: screenState.ratingText
                    }
                }
                ThemeText {
                    objectName: "metaLine"
                    visible: text !== ""
                    width: parent.width
                    text: screenState.metaLine
                    color: App.theme.mutedText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                LoadingSpinner {
                    visible: screenState.loading
                    width: 22
                    height: 22
                }
                ThemeText {
                    objectName: "synopsis"
                    visible: !screenState.loading
                    width: parent.width
                    text: screenState.synopsis
                    wrapMode: Text.Wrap
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    VodActionButton {
                        objectName: "playButton"
                        dense: true
                        kind: "solid"
                        iconName: "play"
                        text: screenState.playLabel
                        onClicked: screenState.play()
                    }
                    FavoriteToggleButton {
                        objectName: "favoriteButton"
                        dense: true
                        favorite: screenState.favorite
                        text: screenState.favoriteLabel
                        onClicked: screenState.toggleFavorite()
                    }
                    ThemeText {
                        objectName: "resumeNote"
                        visible: text !== ""
                        height: 32
                        verticalAlignment: Text.AlignVCenter
                        text: screenState.resumeNote
                        color: App.theme.mutedText
                        maximumLineCount: 1
                    }
                }
                ThemeText {
                    objectName: "favoriteHint"
                    visible: FocusHighlight.traditional
                    width: parent.width
                    role: App.theme.labelSmall
                    text: screenState.favoriteHint
                    color: App.theme.mutedText
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
