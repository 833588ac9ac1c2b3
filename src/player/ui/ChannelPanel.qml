import QtQuick
import Telvora.Shell
import Telvora.Player

// The full-screen channel list at the left edge: the category (or "All channels") and 64-pixel
// rows. It is built with the current channel third from the top; once shown it centres the
// current row, which then takes the focus. The rows are the page's (rowDelegate, given rowIndex,
// rowData and current) or a plain logo-and-name row.
Rectangle {
    id: panel
    required property PlayerControls controls
    property var model: null
    property string category
    property Component rowDelegate: null
    readonly property alias list: list

    objectName: "channelPanel"
    width: 340
    color: Qt.rgba(0, 0, 0, 0.78)

    Text {
        id: title
        objectName: "channelPanelTitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        text: panel.category !== "" ? panel.category : App.tx("All channels", "Toutes les chaînes")
        color: "white"
        font: App.theme.font(17, 800)
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    ListView {
        id: list
        objectName: "channelPanelList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        clip: true
        focus: true
        model: panel.model
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: true
        cacheBuffer: 640
        delegate: FocusActionWrapper {
            id: row
            required property int index
            required property var model
            readonly property bool current: index === panel.controls.panelCurrentIndex
            objectName: current ? "panelCurrentChannel" : "panelRow-" + index
            width: ListView.view.width
            height: 64
            focus: ListView.isCurrentItem
            onActivate: panel.controls.zapTo(index)
            onFocusedChanged: if (focused) list.currentIndex = index

            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(1, 1, 1, 0.3)
                visible: row.focused
            }
            Loader {
                anchors.fill: parent
                sourceComponent: panel.rowDelegate !== null ? panel.rowDelegate : plainRow
                onLoaded: {
                    item.rowIndex = Qt.binding(() => row.index);
                    item.rowData = Qt.binding(() => row.model);
                    item.current = Qt.binding(() => row.current);
                }
            }
        }
        Component.onCompleted: {
            if (panel.controls.panelCurrentIndex >= 0)
                currentIndex = panel.controls.panelCurrentIndex;
            // Set once: the current channel third from the top.
            contentY = panel.controls.panelInitialOffset;
        }
    }
    CurrentRowOpening {
        list: list
        currentIndex: panel.controls.panelCurrentIndex
    }

    Component {
        id: plainRow
        Item {
            id: plain
            property int rowIndex: -1
            property var rowData: null
            property bool current: false
            readonly property string name: rowData ? (rowData.name !== undefined ? rowData.name
                                                       : rowData.modelData ? rowData.modelData.name : "") || "" : ""
            Rectangle {
                id: logo
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.12)
                Text {
                    objectName: "panelPlaceholder"
                    anchors.centerIn: parent
                    text: panel.controls.panelPlaceholder(plain.name)
                    color: "white"
                    font: App.theme.font(18, 800)
                    textFormat: Text.PlainText
                }
            }
            Text {
                anchors.left: logo.right
                anchors.right: mark.left
                anchors.margins: 12
                anchors.verticalCenter: parent.verticalCenter
                text: plain.name
                color: plain.current ? App.theme.accent : "white"
                font: App.theme.font(15, plain.current ? 800 : 400)
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Rectangle {
                id: mark
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: App.theme.accent
                visible: plain.current
            }
        }
    }
}
