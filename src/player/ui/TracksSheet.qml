import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Telvora.Shell
import Telvora.Player

// Quality, audio, subtitles and, for films and episodes, the speed, over a 54 % black barrier.
Popup {
    id: sheet
    required property PlayerControls controls
    readonly property RowsModel entries: controls.trackEntries

    objectName: "tracksSheet"
    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    height: Math.min(620, (parent ? parent.height : 620) - 32, content.implicitHeight + 32)
    padding: 16
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }
    background: Rectangle {
        color: Qt.rgba(0.04, 0.04, 0.04, 0.97)
        radius: 12
    }
    onOpened: {
        const first = sheet.controls.trackFirstFocus;
        if (first >= 0 && rows.itemAt(first) && rows.itemAt(first).made)
            rows.itemAt(first).made.forceActiveFocus();
        else
            content.forceActiveFocus();
    }
    onClosed: sheet.controls.tracksSheetClosed()

    contentItem: Flickable {
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Flow {
            id: content
            width: parent.width
            spacing: 4
            Repeater {
                id: rows
                model: sheet.entries
                // A row of its kind; the row made reads `row` here.
                delegate: ComponentSlot {
                    required property var model
                    required property int index
                    required property string kind
                    readonly property var row: model
                    width: kind === "speed" ? 72 : content.width
                    sourceComponent: kind === "heading" ? heading
                                   : kind === "text" ? plainText
                                   : kind === "speed" ? speedChoice : entry
                    onMadeChanged: {
                        if (made)
                            made.objectName = "trackRow-" + index;
                    }
                }
            }
        }
    }

    Component {
        id: heading
        Text {
            topPadding: 12
            bottomPadding: 4
            text: row ? row.text.toUpperCase() : ""
            color: "#BDBDBD"
            font: App.theme.font(12, 800)
            textFormat: Text.PlainText
        }
    }
    Component {
        id: plainText
        Text {
            text: row ? row.text : ""
            color: "white"
            wrapMode: Text.WordWrap
            font.family: App.theme.fontFamily
            font.pixelSize: 15
            textFormat: Text.PlainText
        }
    }
    Component {
        id: entry
        FocusActionWrapper {
            id: entryItem
            height: Math.max(44, label.implicitHeight + 16)
            onActivate: sheet.controls.chooseTrack(row.type, row.trackId)
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: entryItem.focused ? Qt.rgba(1, 1, 1, 0.18) : "transparent"
            }
            Text {
                id: label
                objectName: "trackLabel"
                anchors.left: parent.left
                anchors.right: check.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: row ? row.text : ""
                color: row && row.marked ? App.theme.accent : "white"
                font: App.theme.font(15, row && row.marked ? 800 : 400)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            LineIcon {
                id: check
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: "check"
                color: App.theme.accent
                visible: row ? row.marked : false
            }
        }
    }
    Component {
        id: speedChoice
        FocusActionWrapper {
            id: speedItem
            height: 40
            onActivate: sheet.controls.chooseTrack("speed", row.trackId)
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: speedItem.focused ? Qt.rgba(1, 1, 1, 0.18) : "transparent"
                border.color: row && row.marked ? App.theme.accent : Qt.rgba(1, 1, 1, 0.4)
            }
            Text {
                objectName: "trackLabel"
                anchors.centerIn: parent
                text: row ? row.text : ""
                color: row && row.marked ? App.theme.accent : "white"
                font: App.theme.font(14, row && row.marked ? 800 : 400)
                textFormat: Text.PlainText
            }
        }
    }
}
