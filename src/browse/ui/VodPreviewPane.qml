import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Telvora.Shell
import Telvora.Browse

// The frame of the film or series selected beside its grid: poster, name and rating, the meta
// line, the synopsis once its details are in, then the pane's actions and what it adds below
// them. At most 60 % of the window high; it scrolls inside that.
Item {
    id: pane

    // The pane's state: its name, ratingText, metaLine, loading and synopsis are shown.
    property QtObject paneState
    // The poster's name among the pane's objects, and its address.
    property string posterObjectName: "poster"
    property string posterUrl
    // The buttons and notes under the synopsis, and what stands below them.
    property alias actions: actionRow.data
    property alias below: column.data

    implicitWidth: 480
    implicitHeight: Math.min(body.height + 32, (Window.height > 0 ? Window.height : 800) * 0.6)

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
                objectName: pane.posterObjectName
                width: 110
                url: pane.posterUrl
                name: pane.paneState.name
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
                        text: pane.paneState.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FactsLine {
                        id: rating
                        visible: pane.paneState.ratingText !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        ratingText: pane.paneState.ratingText
                    }
                }
                ThemeText {
                    objectName: "metaLine"
                    visible: text !== ""
                    width: parent.width
                    text: pane.paneState.metaLine
                    color: App.theme.mutedText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                LoadingSpinner {
                    visible: pane.paneState.loading
                    width: 22
                    height: 22
                }
                ThemeText {
                    objectName: "synopsis"
                    visible: !pane.paneState.loading
                    width: parent.width
                    text: pane.paneState.synopsis
                    wrapMode: Text.Wrap
                }
                Flow {
                    id: actionRow
                    width: parent.width
                    spacing: 8
                }
            }
        }
    }
}
