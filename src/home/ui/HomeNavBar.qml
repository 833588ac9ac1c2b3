import QtQuick
import Telvora.Shell
import Telvora.Home

// The compact layout's bottom bar: the six destinations sharing the width; a tap, or OK on the
// entry the keys reached, chooses.
Rectangle {
    id: bar
    objectName: "homeNavBar"
    property int current: 0
    signal chosen(int index)

    color: App.theme.surface

    Rectangle {
        width: parent.width
        height: 1
        color: App.theme.outline
    }
    Row {
        y: 1
        width: parent.width
        height: parent.height - 1
        Repeater {
            model: 6
            delegate: TvFocusable {
                id: entry
                required property int index
                readonly property bool isCurrent: index === bar.current
                readonly property color tint: isCurrent ? App.theme.accent : App.theme.mutedText
                objectName: "homeNavBarItem" + index
                width: bar.width / 6
                height: parent.height
                selected: isCurrent
                onSelect: bar.chosen(entry.index)

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 4
                    spacing: 4
                    HomeDestinationIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        index: entry.index
                        size: 24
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
