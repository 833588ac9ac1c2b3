import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account

// The Xtream form's password: hidden while `obscure`; the eye at its end shows or hides it
// (an open eye while hidden, a crossed one while shown).
ColumnLayout {
    id: field
    property alias text: input.text
    property alias input: input
    property bool obscure: true
    signal accepted()

    spacing: 6
    Layout.fillWidth: true

    ThemeText {
        role: App.theme.labelLarge
        color: App.theme.mutedText
        text: App.tx("Password", "Mot de passe")
    }
    ThemeTextField {
        id: input
        objectName: "xtreamPasswordInput"
        Layout.fillWidth: true
        echoMode: field.obscure ? TextInput.Password : TextInput.Normal
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
        rightPadding: 44
        onAccepted: field.accepted()

        // Focusable for the keys (Tab, the remote's arrows) as for the pointer.
        TvFocusable {
            objectName: "xtreamPasswordEye"
            anchors.right: parent.right
            anchors.rightMargin: 2
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            Accessible.role: Accessible.Button
            onSelect: field.obscure = !field.obscure
            EyeIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                crossed: !field.obscure
                color: App.theme.mutedText
            }
        }
    }
}
