import QtQuick
import Telvora.Shell
import Telvora.Sources

// The programme on now (title, times, progress, description) and the next day's programmes
// with day headers, as the programme controllers give them.
Column {
    id: panel
    // Empty map for none.
    required property var current
    required property RowsModel upcoming

    readonly property bool hasCurrent: current !== undefined && current !== null && current.title !== undefined
    spacing: 0

    component SectionLabel: Text {
        textFormat: Text.PlainText
        font.family: App.theme.monoFamily
        font.pixelSize: 10
        font.letterSpacing: 1
        font.weight: 700
        color: App.theme.mutedText
    }

    // On a television each block takes the remote's focus (and does nothing on OK), so that the
    // panel can be gone through and scrolled.
    TvFocusable {
        objectName: "onNowBlock"
        width: panel.width
        height: onNow.implicitHeight + 16
        activeFocusOnTab: App.isTvDevice
        showHighlight: App.isTvDevice

        Column {
            id: onNow
            x: 0
            y: 8
            width: parent.width
            spacing: 6
            SectionLabel {
                objectName: "onNowLabel"
                text: App.tx("ON NOW", "EN CE MOMENT")
            }
            ThemeText {
                objectName: "noCurrent"
                visible: !panel.hasCurrent
                width: parent.width
                wrapMode: Text.Wrap
                color: App.theme.mutedText
                text: App.tx("Current programme unavailable.", "Programme en cours indisponible.")
            }
            ThemeText {
                objectName: "currentTitle"
                visible: panel.hasCurrent
                width: parent.width
                role: App.theme.titleMedium
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                text: panel.hasCurrent ? panel.current.title : ""
            }
            Text {
                objectName: "currentTimes"
                visible: panel.hasCurrent
                textFormat: Text.PlainText
                font.family: App.theme.monoFamily
                font.pixelSize: 11
                color: App.theme.mutedText
                text: panel.hasCurrent ? panel.current.times : ""
            }
            ProgrammeProgress {
                objectName: "currentProgress"
                visible: panel.hasCurrent
                width: parent.width
                height: 3
                value: panel.hasCurrent ? panel.current.progress : 0
            }
            ThemeText {
                objectName: "currentDescription"
                visible: panel.hasCurrent && panel.current.description !== ""
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: App.theme.mutedText
                text: panel.hasCurrent ? panel.current.description : ""
            }
        }
    }

    SectionLabel {
        objectName: "upNextLabel"
        visible: panel.upcoming.count > 0
        topPadding: 14
        bottomPadding: 6
        text: App.tx("UP NEXT", "À SUIVRE")
    }

    Repeater {
        model: panel.upcoming
        delegate: Column {
            id: entry
            required property int index
            required property string header
            required property string start
            required property string title
            width: panel.width

            SectionLabel {
                objectName: "dayHeader-" + entry.index
                visible: entry.header !== ""
                topPadding: 10
                bottomPadding: 4
                color: App.theme.accent
                text: entry.header
            }
            TvFocusable {
                objectName: "upcoming-" + entry.index
                width: panel.width
                height: Math.max(startText.implicitHeight, titleText.implicitHeight) + 16
                activeFocusOnTab: App.isTvDevice
                showHighlight: App.isTvDevice

                Rectangle {
                    width: parent.width
                    height: 1
                    color: App.theme.divider
                }
                Text {
                    id: startText
                    objectName: "upcomingStart"
                    x: 0
                    width: 56
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    font.family: App.theme.monoFamily
                    font.pixelSize: 11
                    color: App.theme.mutedText
                    text: entry.start
                }
                ThemeText {
                    id: titleText
                    objectName: "upcomingTitle"
                    x: 56
                    width: parent.width - 56
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: entry.title
                }
            }
        }
    }
}
