import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Telvora.Shell
import Telvora.Player
import Telvora.Browse

// The series selected beside the series grid: cover, name and rating, the meta line (date,
// seasons, genre, category), the synopsis once its details are in, "View series" and, once an
// episode is finished, how many are watched. At most 60 % of the window high.
Item {
    id: pane
    objectName: "seriesPreviewPane"
    required property SeriesHolder seriesHolder
    // The selected series (a route argument's value), or undefined.
    property var series
    // "View series": the screen opens the series' details page.
    signal viewSeries()

    implicitWidth: 480
    implicitHeight: Math.min(body.height + 32, (Window.height > 0 ? Window.height : 800) * 0.6)

    SeriesPreviewState {
        id: screenState
        seriesHolder: pane.seriesHolder
        series: pane.series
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
            height: Math.max(cover.height, column.height)

            VodPoster {
                id: cover
                objectName: "cover"
                width: 110
                url: screenState.coverUrl
                name: screenState.name
                decodeWidth: 220
            }
            Column {
                id: column
                x: cover.width + 16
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
                        objectName: "viewSeriesButton"
                        dense: true
                        kind: "solid"
                        iconName: "play"
                        text: screenState.viewLabel
                        onClicked: pane.viewSeries()
                    }
                    ThemeText {
                        objectName: "watchedText"
                        visible: text !== ""
                        height: 32
                        verticalAlignment: Text.AlignVCenter
                        text: screenState.watchedText
                        color: App.theme.mutedText
                        maximumLineCount: 1
                    }
                }
            }
        }
    }
}
