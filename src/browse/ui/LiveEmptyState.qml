import QtQuick
import Telvora.Shell
import Telvora.Browse

// The live home screen without any channel: a header and a card that leads to the import, or,
// while the active playlists' channels are being downloaded again, says so.
Item {
    id: empty
    objectName: "liveEmptyState"
    property bool downloading: false
    signal importRequested()

    ThemeText {
        id: header
        objectName: "liveEmptyHeader"
        x: 20
        y: 20
        width: parent.width - 40
        role: App.theme.titleLarge
        text: App.tx("Channels", "Chaînes")
        elide: Text.ElideRight
    }
    Rectangle {
        objectName: "liveEmptyCard"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(header.y + header.height + 20, (parent.height - height) / 2)
        width: Math.min(420, parent.width - 40)
        height: card.height + 48
        radius: App.theme.radius
        color: App.theme.surface
        border.width: App.theme.outlineWidth
        border.color: App.theme.outline
        Column {
            id: card
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
            LineIcon {
                visible: !empty.downloading
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                name: "equalizer"
                color: App.theme.accent
            }
            LoadingSpinner {
                objectName: "liveDownloadingSpinner"
                visible: empty.downloading
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
            }
            ThemeText {
                objectName: "liveEmptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                role: App.theme.titleMedium
                wrapMode: Text.Wrap
                text: empty.downloading ? App.tx("Downloading your channels…", "Téléchargement de vos chaînes…")
                                        : App.tx("No playlist imported", "Aucune playlist importée")
            }
            ThemeText {
                objectName: "liveEmptyText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: App.theme.mutedText
                wrapMode: Text.Wrap
                text: empty.downloading
                      ? App.tx("Your playlists are being downloaded again. Their channels appear here as soon as they are back.",
                               "Vos playlists sont de nouveau en cours de téléchargement. Leurs chaînes s’afficheront ici dès leur retour.")
                      : App.tx("Add an M3U link or your Xtream Codes credentials to load your channels. You can manage several playlists.",
                               "Ajoutez un lien M3U ou vos identifiants Xtream Codes pour charger vos chaînes. Vous pouvez gérer plusieurs playlists.")
            }
            Item { width: 1; height: 4; visible: !empty.downloading }
            ThemeButton {
                objectName: "importButton"
                visible: !empty.downloading
                anchors.horizontalCenter: parent.horizontalCenter
                text: App.tx("Import a playlist", "Importer une playlist")
                onClicked: empty.importRequested()
            }
        }
    }
}
