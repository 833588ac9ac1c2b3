import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// A series' page: the cover, its facts, one main action that continues watching (or Retry
// after a failed load), the favourite star, the synopsis and rows; then the season chips, the
// season line with its watched mark, and the episodes of the shown season.
Rectangle {
    id: page
    objectName: "seriesDetailsPage"
    required property Route route
    required property Navigator navigator
    required property SeriesHolder seriesHolder

    // Handed to the player pages it opens (tests play on the fake back-end).
    property PlayerController playerController: null

    // The size class of the media once the frame has set it, else of the page itself.
    readonly property bool compact: App.mediaWidth > 0 ? App.compactScreen : width < 600
    readonly property bool current: page.navigator !== null && page.navigator.top === page.route

    color: App.theme.background

    NavigatorVodScreenContext {
        id: context
        navigator: page.navigator
        route: page.route
        playerController: page.playerController
    }
    SeriesDetailsState {
        id: screenState
        seriesHolder: page.seriesHolder
        context: context
        series: page.route ? page.route.arguments.series : undefined
        // A frame later the main action (or Retry) takes the focus, unless a key came first.
        onActionFocusWanted: Focus.afterNextFrame(page, function () {
            if (!page.current)
                return;
            if (!screenState.takeActionFocus())
                return;
            const target = screenState.status === "failed" ? retryButton : mainButton;
            if (target.visible)
                target.forceActiveFocus();
        })
    }

    // Any key the user presses while the page is on top keeps the focus where it goes.
    KeyHandlerRegistration {
        onKeyEvent: (event) => {
            if (event.isDown && page.current)
                screenState.noteKey();
        }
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
                    height: page.compact ? cover.height + 20 + header.height : Math.max(cover.height, header.height)

                    VodPoster {
                        id: cover
                        objectName: "cover"
                        x: page.compact ? (parent.width - width) / 2 : 0
                        width: page.compact ? 160 : 220
                        url: screenState.coverUrl
                        name: screenState.name
                    }

                    Column {
                        id: header
                        x: page.compact ? 0 : cover.width + 28
                        y: page.compact ? cover.height + 20 : 0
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
                                id: retryButton
                                objectName: "retryButton"
                                visible: screenState.status === "failed"
                                kind: "solid"
                                iconName: "refresh"
                                text: screenState.retryLabel
                                onClicked: screenState.retry()
                            }
                            VodActionButton {
                                id: mainButton
                                objectName: "mainActionButton"
                                visible: screenState.hasMainAction
                                kind: "solid"
                                iconName: screenState.mainActionReplays ? "refresh" : "play"
                                text: screenState.mainActionLabel
                                onClicked: screenState.playMainAction()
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
                            visible: screenState.status === "loading"
                            width: 28
                            height: 28
                        }
                        ThemeText {
                            objectName: "synopsis"
                            visible: screenState.status === "ready"
                            width: parent.width
                            role: App.theme.bodyLarge
                            text: screenState.synopsis
                            wrapMode: Text.Wrap
                        }
                        DetailRowsColumn {
                            objectName: "detailRows"
                            visible: screenState.status === "ready"
                            width: parent.width
                            rows: screenState.rows
                        }
                    }
                }

                ThemeText {
                    objectName: "sectionText"
                    visible: text !== ""
                    width: content.width
                    text: screenState.sectionText
                    color: App.theme.mutedText
                    wrapMode: Text.Wrap
                }

                Flow {
                    objectName: "seasonChips"
                    visible: screenState.seasonChips.count > 0
                    width: content.width
                    spacing: 8
                    Repeater {
                        model: screenState.seasonChips
                        delegate: VodActionButton {
                            required property int season
                            required property string label
                            required property bool selected
                            objectName: "season" + season
                            dense: true
                            kind: selected ? "solid" : "outlined"
                            text: label
                            onClicked: screenState.selectSeason(season)
                        }
                    }
                }

                Item {
                    visible: screenState.seasonLine !== ""
                    width: content.width
                    height: Math.max(seasonLine.height, seasonButton.height)
                    ThemeText {
                        id: seasonLine
                        objectName: "seasonLine"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - seasonButton.width - 12
                        role: App.theme.titleMedium
                        text: screenState.seasonLine
                        elide: Text.ElideRight
                    }
                    VodActionButton {
                        id: seasonButton
                        objectName: "seasonButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "text"
                        iconName: screenState.seasonWatched ? "crossedCheck" : "doubleCheck"
                        text: screenState.seasonButtonLabel
                        onClicked: screenState.toggleSeasonWatched()
                    }
                }

                Column {
                    objectName: "episodeRows"
                    width: content.width
                    Repeater {
                        model: screenState.episodeRows
                        delegate: EpisodeRow {
                            objectName: "episode_" + episodeId
                            width: content.width
                            onSelect: screenState.activateEpisode(episodeId)
                            onToggleWatched: screenState.toggleEpisodeWatched(episodeId)
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: screenState.start()
}
