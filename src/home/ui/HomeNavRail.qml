import QtQuick
import Telvora.Shell
import Telvora.Home

// The medium layout's rail: the mark, then the six destinations as focusable entries; the
// current one is the panel's preferred entry.
Rectangle {
    id: rail
    objectName: "homeNavRail"
    property int current: 0
    signal chosen(int index)

    color: App.theme.surface

    AppLogo {
        id: mark
        y: 16
        anchors.horizontalCenter: parent.horizontalCenter
        size: 36
        wordmark: false
    }
    Column {
        anchors.top: mark.bottom
        anchors.topMargin: 16
        width: parent.width
        Repeater {
            model: 6
            delegate: TvFocusable {
                id: entry
                required property int index
                readonly property bool isCurrent: index === rail.current
                readonly property color tint: isCurrent ? App.theme.accent : App.theme.mutedText
                objectName: "homeNavRailItem" + index
                width: rail.width
                height: 64
                selected: isCurrent
                onSelect: rail.chosen(entry.index)

                Rectangle {
                    visible: entry.isCurrent
                    width: 2
                    height: parent.height
                    color: App.theme.accent
                }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 6
                    spacing: 4
                    HomeDestinationIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        index: entry.index
                        size: 22
                        color: entry.tint
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: HomeTexts.destinationLabel(entry.index, true, App.language)
                        font: App.theme.font(10, entry.isCurrent ? 600 : 400)
                        color: entry.tint
                    }
                }
            }
        }
    }
}
