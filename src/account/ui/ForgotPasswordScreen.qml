import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account

// "/forgot-password": a temporary password sent to the address; the answer never tells whether
// the address is known.
Rectangle {
    id: screen
    required property Route route
    required property Navigator navigator
    color: App.theme.background

    ForgotPasswordScreenState {
        id: state
        navigator: screen.navigator
    }

    ScreenBody {
        anchors.fill: parent
        navigator: screen.navigator
        route: screen.route
        focus: true

        FocusPanel {
            objectName: "forgotPanel"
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
                anchors.fill: parent
                anchors.topMargin: back.height + 8
                title: App.tx("Forgot password", "Mot de passe oublié")
                subtitle: App.tx("Enter your account's email: we'll send you a temporary password, to be changed as soon as you sign in.",
                                 "Saisissez l'email de votre compte : nous vous enverrons un mot de passe temporaire, à changer dès votre connexion.")

                AccountField {
                    id: email
                    objectName: "emailField"
                    visible: !state.sent
                    label: App.tx("Email address", "Adresse e-mail")
                    email: true
                    text: screen.route ? (screen.route.arguments.email || "") : ""
                    error: state.emailError
                    onEdited: state.emailEdited()
                    input.focus: true
                    input.EnterKey.type: Qt.EnterKeySend
                    onAccepted: state.send(email.text)
                }
                BusyButton {
                    objectName: "sendButton"
                    visible: !state.sent
                    busy: state.sending
                    text: App.tx("Get a temporary password", "Recevoir un mot de passe temporaire")
                    onClicked: state.send(email.text)
                }
                Rectangle {
                    objectName: "sentPanel"
                    visible: state.sent
                    Layout.fillWidth: true
                    implicitHeight: sentRow.implicitHeight + 32
                    color: "transparent"
                    border.width: 1
                    border.color: App.theme.outline
                    radius: App.theme.radius
                    RowLayout {
                        id: sentRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        LineIcon {
                            objectName: "sentIcon"
                            name: "mailRead"
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            color: App.theme.accent
                        }
                        ThemeText {
                            objectName: "sentMessage"
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: state.sentMessage
                        }
                    }
                }
                BusyButton {
                    id: backToSignIn
                    objectName: "backToSignIn"
                    visible: state.sent
                    text: App.tx("Back to sign in", "Retour à la connexion")
                    onVisibleChanged: if (visible) forceActiveFocus()
                    onClicked: state.backToSignIn()
                }
            }
        }
    }
}
