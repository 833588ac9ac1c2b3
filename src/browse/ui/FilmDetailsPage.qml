import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// A film's page: the poster, its facts, Play (or "Resume at …" with Start over), the favourite
// star, then the synopsis and the panel's rows once they are in. Wide, a "Back" button leads
// the content; compact, a top bar holds only the back arrow.
Rectangle {
    id: page
    objectName: "filmDetailsPage"
    required property Route route
    required property Navigator navigator
    required property FilmsHolder films

    // Handed to the player pages it opens (tests play on the fake back-end).
    property PlayerController playerController: null

    // The size class of the media once the frame has set it, else of the page itself.
    readonly property bool compact: App.mediaWidth > 0 ? App.compactScreen : width < 600

    color: App.theme.background

    NavigatorVodScreenContext {
        id: context
        navigator: page.navigator
        route: page.route
        playerController: page.playerController
    }
    FilmDetailsState {
        id: screenState
        films: page.films
        context: context
        film: page.route ? page.route.arguments.film : undefined
    }

    ScreenBody {
        anchors.fill: parent
        navigator: page.navigator
        route: page.route

        DetailsBackBar {
            id: topBar
            visible: page.compact
            arrowOnly: true
            width: parent.width
            height: visible ? 56 : 0
            navigator: page.navigator
        }

        Flickable {
            id: scroller
            objectName: "detailsScroller"
            y: topBar.height
            width: parent.width
            height: parent.height - y
            contentWidth: width
            contentHeight: content.height + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: content
                x: Math.max(20, (scroller.width - width) / 2)
                y: 24
                width: Math.min(980, scroller.width - 40)
                spacing: 16

                DetailsBackBar {
                    visible: !page.compact
                    navigator: page.navigator
                }

                Item {
                    width: content.width
                    height: page.compact ? poster.height + 20 + details.height : Math.max(poster.height, details.height)

                    VodPoster {
                        id: poster
                        objectName: "poster"
                        x: page.compact ? (parent.width - width) / 2 : 0
                        width: page.compact ? 180 : 260
                        url: screenState.posterUrl
                        name: screenState.name
                    }

                    Column {
                        id: details
                        x: page.compact ? 0 : poster.width + 28
                        y: page.compact ? poster.height + 20 : 0
                        width: parent.width - x
                        spacing: 14

                        ThemeText {
                            objectName: "title"
                            width: parent.width
                            role: App.theme.headlineSmall
                            text: screenState.name
                            wrapMode: Text.Wrap
                        }
                        FactsLine {
                            objectName: "facts"
                            width: parent.width
                            visible: ratingText !== "" || facts.length > 0
                            ratingText: screenState.ratingText
                            facts: screenState.facts
                        }
                        Flow {
                            width: parent.width
                            spacing: 10

                            VodActionButton {
                                id: playButton
                                objectName: "playButton"
                                kind: "solid"
                                iconName: "play"
                                text: screenState.playLabel
                                onClicked: screenState.play()
                            }
                            VodActionButton {
                                objectName: "startOverButton"
                                visible: screenState.canStartOver
                                iconName: "refresh"
                                text: screenState.startOverLabel
                                onClicked: screenState.startOver()
                            }
                            FavoriteToggleButton {
                                objectName: "favoriteButton"
                                favorite: screenState.favorite
                                text: screenState.favoriteLabel
                                onClicked: screenState.toggleFavorite()
                            }
                        }
                        LoadingSpinner {
                            objectName: "detailsLoading"
                            visible: screenState.loading
                            width: 28
                            height: 28
                        }
                        ThemeText {
                            objectName: "synopsis"
                            visible: !screenState.loading
                            width: parent.width
                            role: App.theme.bodyLarge
                            text: screenState.synopsis
                            wrapMode: Text.Wrap
                        }
                        DetailRowsColumn {
                            objectName: "detailRows"
                            visible: !screenState.loading
                            width: parent.width
                            rows: screenState.rows
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: {
        screenState.start();
        Focus.requestFocusAfterFrame(playButton);
    }
}
