import QtQuick
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account

// The screen of "/init": the mark, a spinner and a short message while the start-up gate
// checks the session (and, when needed, waits for the channels). It has no controls.
Rectangle {
    id: screen
    required property Route route
    required property Navigator navigator
    required property AuthHolder auth
    required property StartupCatalogue catalogue
    color: App.theme.background

    StartupScreenState {
        id: gate
        auth: screen.auth
        catalogue: screen.catalogue
        navigator: screen.navigator
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 48)
        spacing: 0

        AppLogo {
            objectName: "startLogo"
            Layout.alignment: Qt.AlignHCenter
            size: 48
            wordmark: true
        }
        LoadingSpinner {
            objectName: "startSpinner"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 40
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            strokeWidth: 3
        }
        ThemeText {
            objectName: "phaseTitle"
            visible: gate.refreshing
            Layout.fillWidth: true
            Layout.topMargin: 24
            horizontalAlignment: Text.AlignHCenter
            role: App.theme.titleMedium
            wrapMode: Text.Wrap
            text: App.tx("Refreshing your content…", "Actualisation de votre contenu…")
        }
        Text {
            objectName: "phaseMessage"
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            Layout.fillWidth: true
            Layout.topMargin: gate.refreshing ? 16 : 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 13
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.45
            color: App.theme.mutedText
            text: gate.refreshing
                  ? App.tx("Relax, we're refreshing your content to keep you up to date. Your playlists are kept safe, you'll find them again in a moment.",
                           "Détendez-vous, nous actualisons votre contenu pour vous garder à jour. Vos playlists sont conservées, vous les retrouvez dans un instant.")
                  : App.tx("One moment, we're getting your space ready.",
                           "Un instant, nous préparons votre espace.")
        }
    }

    // The gate runs once, after the first frame has been drawn, so the screen is always seen first.
    Component.onCompleted: gate.startAfterFrame(screen.Window.window)
}
