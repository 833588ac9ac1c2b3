import QtQuick
import Telvora.Shell
import Telvora.Browse

// A series' page: the cover, its facts, one main action that continues watching (or Retry
// after a failed load), the favourite star, the synopsis and rows; then the season chips, the
// season line with its watched mark, and the episodes of the shown season.
VodDetailsPage {
    id: page
    objectName: "seriesDetailsPage"
    required property SeriesHolder seriesHolder

    readonly property bool current: page.navigator !== null && page.navigator.top === page.route

    pageState: SeriesDetailsState {
        id: screenState
        seriesHolder: page.seriesHolder
        context: page.context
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

    posterObjectName: "cover"
    posterWidth: 220
    compactPosterWidth: 160
    posterUrl: screenState.coverUrl
    loading: screenState.status === "loading"
    detailsShown: screenState.status === "ready"

    actions: [
        VodActionButton {
            id: retryButton
            objectName: "retryButton"
            visible: screenState.status === "failed"
            kind: "solid"
            iconName: "refresh"
            text: screenState.retryLabel
            onClicked: screenState.retry()
        },
        VodActionButton {
            id: mainButton
            objectName: "mainActionButton"
            visible: screenState.hasMainAction
            kind: "solid"
            iconName: screenState.mainActionReplays ? "refresh" : "play"
            text: screenState.mainActionLabel
            onClicked: screenState.playMainAction()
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

    sections: [
        ThemeText {
            objectName: "sectionText"
            visible: text !== ""
            width: page.contentWidth
            text: screenState.sectionText
            color: App.theme.mutedText
            wrapMode: Text.Wrap
        },
        Flow {
            objectName: "seasonChips"
            visible: screenState.seasonChips.count > 0
            width: page.contentWidth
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
        },
        Item {
            visible: screenState.seasonLine !== ""
            width: page.contentWidth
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
    ]

    // A season of hundreds of episodes: only the rows near the viewport are made.
    listModel: screenState.episodeRows
    listDelegate: EpisodeRow {
        required property int index
        objectName: "episode_" + episodeId
        x: page.contentX
        width: page.contentWidth
        // The focused row stays made while the list scrolls away from it; an arrow pressed on
        // it then first brings it back, so that the rows around it are made again and the move
        // goes on from it as in a list of rows all made.
        onActiveFocusChanged: {
            if (activeFocus)
                page.listView.currentIndex = index;
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Left
                    || event.key === Qt.Key_Right)
                page.listView.positionViewAtIndex(index, ListView.Contain);
            event.accepted = false;
        }
        onSelect: screenState.activateEpisode(episodeId)
        onToggleWatched: screenState.toggleEpisodeWatched(episodeId)
    }

    Component.onCompleted: screenState.start()
}
