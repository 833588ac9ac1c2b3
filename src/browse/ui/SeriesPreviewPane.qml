import QtQuick
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// The series selected beside the series grid: cover, name and rating, the meta line (date,
// seasons, genre, category), the synopsis once its details are in, "View series" and, once an
// episode is finished, how many are watched.
VodPreviewPane {
    id: pane
    objectName: "seriesPreviewPane"
    required property SeriesHolder seriesHolder
    // The selected series (a route argument's value), or undefined.
    property var series
    // "View series": the screen opens the series' details page.
    signal viewSeries()

    paneState: SeriesPreviewState {
        id: screenState
        seriesHolder: pane.seriesHolder
        series: pane.series
    }

    posterObjectName: "cover"
    posterUrl: screenState.coverUrl

    actions: [
        VodActionButton {
            objectName: "viewSeriesButton"
            dense: true
            kind: "solid"
            iconName: "play"
            text: screenState.viewLabel
            onClicked: pane.viewSeries()
        },
        ThemeText {
            objectName: "watchedText"
            visible: text !== ""
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: screenState.watchedText
            color: App.theme.mutedText
            maximumLineCount: 1
        }
    ]
}
