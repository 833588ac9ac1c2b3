import QtQuick
import Telvora.Shell
import Telvora.Account
import Telvora.Library
import Telvora.Home

// The expanded layout's side panel: the mark and wordmark, the six destinations, the
// playlists panel in the remaining height, and the signed-in user at the bottom.
Rectangle {
    id: panel
    objectName: "homeSidePanel"
    property int current: 0
    property PlaylistActions playlists: null
    property AuthHolder auth: null
    property Navigator navigator: null
    readonly property bool hasUser: auth !== null && auth.status === 1
    signal chosen(int index)

    color: App.theme.surface

    Item {
        id: header
        width: parent.width
        height: 64
        AppLogo {
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            size: 26
            wordmark: true
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: App.theme.outline
        }
    }
    Column {
        id: destinations
        anchors.top: header.bottom
        anchors.topMargin: 8
        width: parent.width
        Repeater {
            model: 6
            delegate: HomeSidePanelItem {
                required property int modelData
                objectName: "homeSidePanelItem" + modelData
                width: destinations.width
                index: modelData
                isCurrent: modelData === panel.current
                label: HomeTexts.destinationLabel(modelData, false, App.language)
                onSelect: panel.chosen(modelData)
            }
        }
    }
    PlaylistsPanel {
        anchors.top: destinations.bottom
        anchors.topMargin: 8
        anchors.bottom: footer.visible ? footer.top : parent.bottom
        width: parent.width
        playlists: panel.playlists
        navigator: panel.navigator
    }
    Item {
        id: footer
        objectName: "homeSideFooter"
        visible: panel.hasUser
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? 56 : 0
        Rectangle {
            width: parent.width
            height: 1
            color: App.theme.outline
        }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Rectangle {
                width: 32
                height: 32
                radius: 16
                color: App.theme.accent
                Text {
                    objectName: "homeAvatarInitial"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: HomeTexts.initial(panel.auth ? panel.auth.userName : "")
                    font: App.theme.font(12, 800)
                    color: App.theme.onAccent
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 42
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                text: panel.auth ? panel.auth.userName : ""
                font: App.theme.font(13, 600)
                color: App.theme.onSurface
            }
        }
    }
}
