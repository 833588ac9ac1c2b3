import QtQuick
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account
import Telvora.Home

// The Xtream Codes tab: name, server, username and password, then Connect.
Flickable {
    id: form
    required property ImportPlaylistScreenState screenState
    property alias nameText: nameField.text
    property alias serverText: serverField.text
    property alias usernameText: usernameField.text
    property alias passwordText: passwordField.text

    function connect() {
        Focus.dropTextFocus(form);
        form.screenState.importXtream(nameField.text, serverField.text, usernameField.text, passwordField.text);
    }

    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        y: 24
        width: Math.min(480, form.width - 40)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        AccountField {
            id: nameField
            objectName: "xtreamNameField"
            label: App.tx("Playlist name", "Nom de la playlist")
            error: form.screenState.xtreamNameError
            onAccepted: serverField.input.forceActiveFocus()
        }
        AccountField {
            id: serverField
            objectName: "xtreamServerField"
            label: App.tx("Server", "Serveur")
            input.placeholderText: "http://provider.example:8000"
            input.inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: usernameField.input.forceActiveFocus()
        }
        AccountField {
            id: usernameField
            objectName: "xtreamUsernameField"
            label: App.tx("Username", "Nom d'utilisateur")
            input.inputMethodHints: Qt.ImhNoAutoUppercase
            onAccepted: passwordField.input.forceActiveFocus()
        }
        XtreamPasswordField {
            id: passwordField
            objectName: "xtreamPasswordField"
            onAccepted: form.screenState.doneOnPassword(nameField.text, serverField.text, usernameField.text,
                                                   passwordField.text)
        }
        BusyButton {
            objectName: "connectButton"
            text: App.tx("Connect", "Se connecter")
            busy: form.screenState.busy
            onClicked: form.connect()
        }
        ThemeText {
            objectName: "xtreamFormError"
            Layout.fillWidth: true
            visible: form.screenState.xtreamFormError !== ""
            text: form.screenState.xtreamFormError
            color: App.theme.error
            wrapMode: Text.Wrap
        }
    }
}
