import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Home

// The side panel's compact list of the stored playlists: a row turns a playlist on or off,
// the button opens the import screen. Rows and button scroll together.
Item {
    id: panel
    objectName: "playlistsPanel"
    property PlaylistActions playlists: null
    property Navigator navigator: null
    // Rebuilt only when the playlists or the active ids change.
    readonly property RowsModel rows: playlists ? playlists.playlistRows : null

    function onAddPlaylist() {
        if (panel.navigator)
            panel.navigator.pushNamedRoute("/add-playlist");
    }

    Text {
        id: header
        x: 20
        width: parent.width - 40
        height: 28
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: "PLAYLISTS"
        font: App.theme.font(11, 700)
        color: App.theme.mutedText
    }
    FocusListView {
        id: list
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: panel.rows
        delegate: TvFocusable {
            id: row
            required property string playlistId
            required property string name
            required property bool active
            required property int channelCount
            required property int index
            objectName: "playlistsPanelRow" + index
            width: list.width
            height: Math.max(nameText.implicitHeight, 18) + 16
            onSelect: panel.playlists.toggleFromPanel(row.playlistId, panel)

            Text {
                id: nameText
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: countText.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: row.name
                font: App.theme.font(14, row.active ? 700 : 400)
                color: row.active ? App.theme.accent : App.theme.onSurface
            }
            Text {
                id: countText
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: String(row.channelCount)
                font.family: App.theme.monoFamily
                font.pixelSize: 12
                color: App.theme.mutedText
            }
        }
        footer: Item {
            width: list.width
            height: 56
            ThemeButton {
                objectName: "playlistsPanelImport"
                anchors.centerIn: parent
                width: parent.width - 32
                kind: "outlined"
                text: App.tx("Import", "Importer")
                icon.width: 0
                leftPadding: 28
                onClicked: panel.onAddPlaylist()
                LineIcon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "plus"
                    lineWidth: 1.8
                    color: App.theme.onSurface
                }
            }
        }
    }
}
