import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account

// "/sign-in": Google, or e-mail and password; the link to create an account below. The arrows
// move through the form and the link, OK presses, and back at the root goes through the quit
// guard.
Rectangle {
    id: screen
    required property Route route
    required property Navigator navigator
    required property AuthHolder auth
    color: App.theme.background

    SignInScreenState {
        id: state
        auth: screen.auth
        navigator: screen.navigator
        route: screen.route
    }
    property bool obscure: true

    function submit() { state.submit(email.text, password.text) }

    ScreenBody {
        anchors.fill: parent
        navigator: screen.navigator
        route: screen.route
        focus: true

        FocusPanel {
            objectName: "signInPanel"
            anchors.fill: parent
            allowedDirections: FocusPanel.Up | FocusPanel.Down | FocusPanel.Left | FocusPanel.Right

            AccountPageLayout {
                anchors.fill: parent
                anchors.bottomMargin: bottomBar.height
                title: App.tx("Sign in", "Connexion")
                subtitle: App.tx("Access your channels and your subscription.", "Accédez à vos chaînes et à votre abonnement.")

                GoogleButton {
                    objectName: "googleButton"
                    busy: state.googleBusy
                    onClicked: state.continueWithGoogle()
                }
                OrDivider { text: App.tx("OR", "OU") }
                AccountField {
                    id: email
                    objectName: "emailField"
                    label: App.tx("Email address", "Adresse e-mail")
                    email: true
                    error: state.emailError
                    onEdited: state.edited("email")
                    input.focus: true
                    onAccepted: password.input.forceActiveFocus()
                }
                AccountField {
                    id: password
                    objectName: "passwordField"
                    label: App.tx("Password", "Mot de passe")
                    password: true
                    toggles: true
                    obscure: screen.obscure
                    error: state.passwordError
                    onEdited: state.edited("password")
                    onToggled: screen.obscure = !screen.obscure
                    onAccepted: screen.submit()
                }
                ThemeButton {
                    objectName: "forgotButton"
                    kind: "text"
                    leftPadding: 0
                    rightPadding: 0
                    Layout.alignment: Qt.AlignLeft
                    text: App.tx("Forgot password", "Mot de passe oublié")
                    onClicked: state.openForgotPassword(email.text)
                }
                BusyButton {
                    objectName: "submitButton"
                    busy: state.busy
                    text: App.tx("Sign in", "Se connecter")
                    onClicked: screen.submit()
                }
            }

            AccountBottomBar {
                id: bottomBar
                anchors.bottom: parent.bottom
                width: parent.width
                question: App.tx("Don't have an account yet? ", "Pas encore de compte ? ")
                link: App.tx("Create an account", "Créer un compte")
                onActivated: state.openSignUp()
            }
        }
    }
}
