import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Home

// One stored playlist on the settings screen: its check mark, name, source and expiry lines,
// and its refresh and delete buttons. Selecting the card turns the playlist on or off.
TvFocusable {
    id: card
    // A row of SettingsScreenState.cards.
    property var playlist: ({})
    readonly property bool active: playlist.active === true
    readonly property bool refreshing: playlist.refreshing === true
    signal tapped()
    signal refreshRequested()
    signal deleteRequested()

    implicitHeight: Math.max(lines.implicitHeight, 40) + 24
    onSelect: card.tapped()

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: App.theme.radius
        border.width: 1
        border.color: App.theme.outline
    }
    LineIcon {
        id: check
        objectName: "playlistCardCheck"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        name: card.active ? "checked" : "unchecked"
        lineWidth: 1.8
        color: card.active ? App.theme.accent : App.theme.mutedText
        markColor: App.theme.onAccent
    }
    Column {
        id: lines
        anchors.left: check.right
        anchors.leftMargin: 12
        anchors.right: buttons.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: card.playlist.name || ""
            font: App.theme.font(15, 600)
            color: App.theme.onSurface
        }
        Text {
            objectName: "playlistCardSource"
            width: parent.width
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: card.playlist.sourceLine || ""
            font: App.theme.font(12, 400)
            color: App.theme.mutedText
        }
        Text {
            objectName: "playlistCardExpiry"
            visible: text !== ""
            width: parent.width
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: card.playlist.expiryLine || ""
            font: App.theme.font(12, card.playlist.expired ? 700 : 400)
            color: card.playlist.expired ? App.theme.error : App.theme.mutedText
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        ToolButton {
            id: refreshButton
            objectName: "playlistCardRefresh"
            Keys.onPressed: (event) => App.pressOnOk(refreshButton, event)
            width: 36
            height: 36
            ToolTip.visible: hovered
            ToolTip.text: App.tx("Refresh", "Actualiser")
            contentItem: Item {
                LineIcon {
                    visible: !card.refreshing
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "reload"
                    lineWidth: 1.8
                    color: App.theme.onSurface
                }
                LoadingSpinner {
                    visible: card.refreshing
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    color: App.theme.accent
                    glyphColor: App.theme.onAccent
                }
            }
            background: Rectangle {
                color: parent.hovered ? Qt.rgba(App.theme.onSurface.r, App.theme.onSurface.g, App.theme.onSurface.b, 0.08)
                                      : "transparent"
                radius: App.theme.radius
                FocusBorder {
                    shown: parent.parent.visualFocus
                }
            }
            onClicked: {
                if (!card.refreshing)
                    card.refreshRequested();
            }
        }
        ToolButton {
            id: deleteButton
            objectName: "playlistCardDelete"
            Keys.onPressed: (event) => App.pressOnOk(deleteButton, event)
            width: 36
            height: 36
            ToolTip.visible: hovered
            ToolTip.text: App.tx("Delete", "Supprimer")
            contentItem: Item {
                LineIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "bin"
                    lineWidth: 1.8
                    color: App.theme.error
                }
            }
            background: Rectangle {
                color: parent.hovered ? Qt.rgba(App.theme.onSurface.r, App.theme.onSurface.g, App.theme.onSurface.b, 0.08)
                                      : "transparent"
                radius: App.theme.radius
                FocusBorder {
                    shown: parent.parent.visualFocus
                }
            }
            onClicked: card.deleteRequested()
        }
    }
}
