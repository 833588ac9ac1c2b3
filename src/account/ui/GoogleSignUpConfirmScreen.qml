import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account

// The check of a new Google identity before its account is created; back closes with nothing.
Rectangle {
    id: screen
    required property Route route
    required property Navigator navigator
    color: App.theme.background

    GoogleConfirmScreenState {
        id: state
        navigator: screen.navigator
        route: screen.route
    }

    ScreenBody {
        anchors.fill: parent
        navigator: screen.navigator
        route: screen.route
        focus: true

        FocusPanel {
            objectName: "confirmPanel"
            anchors.fill: parent
            allowedDirections: FocusPanel.Up | FocusPanel.Down | FocusPanel.Left | FocusPanel.Right

            BackButtonMarker {
                x: 8
                y: 8
                width: back.width
                height: back.height
                AccountBackButton {
                    id: back
                    objectName: "backButton"
                    onClicked: screen.navigator.maybePop()
                }
            }
            AccountPageLayout {
                objectName: "confirmLayout"
                anchors.fill: parent
                anchors.topMargin: back.height + 8
                // Under its app bar at the top, on wide screens too.
                atTop: true
                title: App.tx("Check your information", "Vérifiez vos informations")
                subtitle: App.tx("These details come from your Google account. You can edit your name before creating your Telvora account.",
                                 "Ces informations viennent de votre compte Google. Vous pouvez modifier votre nom avant de créer votre compte Telvora.")

                AccountField {
                    id: name
                    objectName: "nameField"
                    label: App.tx("Full name", "Nom complet")
                    text: state.initialName
                    error: state.nameError
                    onEdited: state.nameEdited()
                    input.focus: true
                    onAccepted: state.confirm(name.text)
                }
                AccountField {
                    objectName: "emailField"
                    label: App.tx("Email address", "Adresse e-mail")
                    readOnly: true
                    text: state.email
                }
                BusyButton {
                    objectName: "confirmButton"
                    busy: state.busy
                    text: App.tx("Confirm and create my account", "Confirmer et créer mon compte")
                    onClicked: state.confirm(name.text)
                }
            }
        }
    }
}
