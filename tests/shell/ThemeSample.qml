import QtQuick
import Telvora.Shell

// A small screen with every themed element, for the screenshots of both themes.
Rectangle {
    width: 560
    height: 420
    color: App.theme.background

    Column {
        x: 24
        y: 20
        width: parent.width - 48
        spacing: 12

        ThemeText { role: App.theme.headlineSmall; text: App.tx("Settings", "Paramètres") }
        ThemeText { role: App.theme.bodyLarge; color: App.theme.mutedText; text: App.tx("Language, theme and display size", "Langue, thème et taille d’affichage") }
        ThemeDivider { width: parent.width }
        Row {
            spacing: 12
            ThemeButton { kind: "solid"; text: App.tx("Retry", "Réessayer") }
            ThemeButton { id: focused; objectName: "focusedButton"; kind: "outlined"; text: App.tx("Cancel", "Annuler"); focus: true }
            ThemeButton { kind: "text"; text: App.tx("Sign out", "Se déconnecter") }
        }
        ThemeTextField { width: 300; placeholderText: App.tx("Server address", "Adresse du serveur") }
        ThemeSwitch { text: App.tx("Parental code", "Code parental"); checked: true }
        Rectangle {
            width: parent.width
            height: 48
            color: App.theme.raisedSurface
            ThemeText { anchors.verticalCenter: parent.verticalCenter; x: 16; role: App.theme.titleMedium; text: "TF1 HD" }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 16
                font.family: App.theme.monoFamily
                font.pixelSize: 12
                color: App.theme.mutedText
                text: "1 284"
            }
        }
        Rectangle {
            width: parent.width
            height: 40
            color: App.theme.inverseSurface
            ThemeText { anchors.verticalCenter: parent.verticalCenter; x: 16; color: App.theme.onInverseSurface; text: App.tx("Parental code set.", "Code parental défini.") }
        }
    }
}
