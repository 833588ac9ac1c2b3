import QtQuick
import QtQuick.Window
import Telvora.Shell

// Shown by a second start while Telvora runs: it says so and ends when closed.
Window {
    id: window
    title: "Telvora"
    width: 480
    height: content.implicitHeight + 64
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false
    color: App.theme.surface

    Column {
        id: content
        x: 32
        y: 32
        width: window.width - 64
        spacing: 20

        AppLogo { size: 32 }
        ThemeText {
            objectName: "alreadyRunningMessage"
            width: parent.width
            wrapMode: Text.WordWrap
            role: App.theme.titleMedium
            text: App.tx("Telvora is already running.", "Telvora est déjà ouvert.")
        }
        ThemeText {
            width: parent.width
            wrapMode: Text.WordWrap
            text: App.tx("Switch to its window, or close it before starting Telvora again.",
                         "Passez à sa fenêtre, ou fermez-la avant de relancer Telvora.")
        }
        ThemeButton {
            id: ok
            anchors.right: parent.right
            text: "OK"
            focus: true
            onClicked: window.close()
        }
    }
    Shortcut {
        sequences: [StandardKey.Cancel, "Return", "Enter"]
        onActivated: window.close()
    }
}
