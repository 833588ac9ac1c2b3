import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell

// A labelled field of the account forms, its error under it. A password field hides its text
// while `obscure`; with `toggles` it has the eye button that flips it.
ColumnLayout {
    id: field
    property alias label: caption.text
    property alias text: input.text
    property alias input: input
    property string error
    property bool password: false
    property bool obscure: true
    property bool toggles: false
    property bool email: false
    property alias readOnly: input.readOnly
    signal accepted()
    signal toggled()
    // The user typed, deleted or pasted: the screen's state clears the field's error.
    signal edited()

    spacing: 6
    Layout.fillWidth: true

    ThemeText {
        id: caption
        role: App.theme.labelLarge
        color: App.theme.mutedText
    }
    ThemeTextField {
        id: input
        Layout.fillWidth: true
        showsError: field.error.length > 0
        enabled: !field.readOnly
        echoMode: field.password && field.obscure ? TextInput.Password : TextInput.Normal
        inputMethodHints: field.password ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText)
                        : field.email ? Qt.ImhEmailCharactersOnly : Qt.ImhNone
        rightPadding: field.toggles ? 44 : 12
        onTextEdited: field.edited()
        // The keyboard's action is the field's own and runs once: the key goes no further, so
        // the frame's remote keys do not move the focus a second time.
        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                return;
            event.accepted = true;
            if (event.isAutoRepeat)
                return;
            Qt.inputMethod.commit();
            field.accepted();
        }

        // Focusable for the remote (to the right of the text); a click leaves the focus in the field.
        TvFocusable {
            id: eye
            objectName: "eyeButton"
            visible: field.toggles
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.rightMargin: 2
            width: 40
            height: 40
            Accessible.role: Accessible.Button
            onSelect: field.toggled()
            EyeIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                crossed: field.obscure
                color: App.theme.mutedText
            }
        }
    }
    ThemeText {
        objectName: "fieldError"
        visible: field.error.length > 0
        text: field.error
        color: App.theme.error
        role: App.theme.labelSmall
    }
}
