import QtQuick
import Telvora.Shell

// One episode of the shown season: its picture with a thin bar of what was watched, the number
// and title (dimmed once finished), the minutes, and the button that marks it (un)watched.
TvFocusable {
    id: row
    required property string episodeId
    required property string title
    required property string minutes
    required property real fraction
    required property bool finished
    required property string image
    required property string buttonLabel
    signal toggleWatched()

    height: Math.max(thumb.height, texts.height) + 16

    Item {
        id: thumb
        x: 8
        y: (row.height - height) / 2
        width: 110
        height: 62
        clip: true
        Rectangle {
            anchors.fill: parent
            color: App.theme.raisedSurface
            radius: App.theme.radius
        }
        LogoImage {
            anchors.fill: parent
            url: row.image
            fit: LogoImage.Cover
            decodeWidth: 220
            placeholder: Item {
                LineIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "play"
                    color: App.theme.mutedText
                }
            }
        }
        Rectangle {
            objectName: "watchedBar"
            visible: row.fraction > 0
            anchors.bottom: parent.bottom
            width: parent.width * row.fraction
            height: 3
            color: App.theme.accent
        }
    }
    Column {
        id: texts
        x: thumb.x + thumb.width + 14
        y: (row.height - height) / 2
        width: mark.x - x - 12
        spacing: 2
        ThemeText {
            objectName: "episodeTitle"
            width: parent.width
            text: row.title
            weight: 800
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: row.finished ? App.theme.mutedText : App.theme.onSurface
        }
        ThemeText {
            objectName: "episodeMinutes"
            visible: text !== ""
            text: row.minutes
            color: App.theme.mutedText
        }
    }
    VodActionButton {
        id: mark
        objectName: "markButton"
        x: row.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        kind: "text"
        iconName: row.finished ? "check" : "circle"
        text: row.buttonLabel
        onClicked: row.toggleWatched()
    }
}
