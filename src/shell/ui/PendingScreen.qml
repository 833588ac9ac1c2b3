import QtQuick
import QtQuick.Layouts
import Telvora.Shell

// The page of a route whose screen is not built yet: its name and a way back.
Rectangle {
    id: page
    required property Route route
    required property Navigator navigator
    color: App.theme ? App.theme.background : "#101418"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        ThemeText {
            Layout.alignment: Qt.AlignHCenter
            text: page.route ? page.route.name : ""
            textFormat: Text.PlainText
        }
        ThemeButton {
            Layout.alignment: Qt.AlignHCenter
            text: App.tx("Back", "Retour")
            visible: page.navigator !== null && page.navigator.depth > 1
            onClicked: page.navigator.maybePop()
        }
    }
}
