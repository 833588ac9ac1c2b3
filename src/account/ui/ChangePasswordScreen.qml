import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account

// "/change-password": voluntary (from the settings, with the current password and a way back)
// or forced (after a temporary password: no way back, "Sign out" instead).
Rectangle {
    id: screen
    required property Route route
    required property Navigator navigator
    required property AuthHolder auth
    readonly property bool forced: screen.route !== null && screen.route.arguments.forced === true
    color: App.theme.background

    ChangePasswordScreenState {
        id: state
        auth: screen.auth
        navigator: screen.navigator
        forced: screen.forced
    }

    function save() { state.save(current.text, next.text, confirm.text) }

    ScreenBody {
        anchors.fill: parent
        navigator: screen.navigator
        route: screen.route
        focus: true
        // The forced page refuses every way back.
        canLeave: function () { return !screen.forced }

        FocusPanel {
            objectName: "changePasswordPanel"
            anchors.fill: parent
            allowedDirections: FocusPanel.Up | FocusPanel.Down | FocusPanel.Left | FocusPanel.Right

            BackButtonMarker {
                x: 8
                y: 8
                width: back.width
                height: back.height
                visible: !screen.forced
                AccountBackButton {
                    id: back
                    objectName: "backButton"
                    onClicked: screen.navigator.maybePop()
                }
            }
            AccountPageLayout {
                anchors.fill: parent
                anchors.topMargin: screen.forced ? 0 : back.height + 8
                title: App.tx("New password", "Nouveau mot de passe")
                subtitle: screen.forced
                          ? App.tx("You signed in with a temporary password: choose a new one to continue.",
                                   "Vous vous êtes connecté avec un mot de passe temporaire : choisissez-en un nouveau pour continuer.")
                          : App.tx("Choose a new password of at least 8 characters.",
                                   "Choisissez un nouveau mot de passe d'au moins 8 caractères.")

                AccountField {
                    id: current
                    objectName: "currentField"
                    visible: !screen.forced
                    label: App.tx("Current password", "Mot de passe actuel")
                    password: true
                    obscure: state.obscure
                    input.focus: !screen.forced
                    onAccepted: next.input.forceActiveFocus()
                }
                AccountField {
                    id: next
                    objectName: "newField"
                    label: App.tx("New password", "Nouveau mot de passe")
                    password: true
                    toggles: true
                    obscure: state.obscure
                    error: state.newError
                    onEdited: state.edited("new")
                    input.focus: screen.forced
                    onToggled: state.obscure = !state.obscure
                    onAccepted: confirm.input.forceActiveFocus()
                }
                AccountField {
                    id: confirm
                    objectName: "confirmField"
                    label: App.tx("Confirm password", "Confirmer le mot de passe")
                    password: true
                    obscure: state.obscure
                    error: state.confirmError
                    onEdited: state.edited("confirm")
                    onAccepted: screen.save()
                }
                BusyButton {
                    objectName: "saveButton"
                    busy: state.saving
                    text: App.tx("Save password", "Enregistrer le mot de passe")
                    onClicked: screen.save()
                }
                ThemeButton {
                    objectName: "signOutButton"
                    visible: screen.forced
                    kind: "text"
                    Layout.alignment: Qt.AlignHCenter
                    text: App.tx("Sign out", "Se déconnecter")
                    onClicked: state.signOut()
                }
            }
        }
    }
}
