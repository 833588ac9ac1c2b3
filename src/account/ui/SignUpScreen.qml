import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Account

// "/sign-up": Google, or name, e-mail and password with the terms accepted.
Rectangle {
    id: screen
    required property Route route
    required property Navigator navigator
    required property AuthHolder auth
    color: App.theme.background

    SignUpScreenState {
        id: state
        auth: screen.auth
        navigator: screen.navigator
    }

    function submit() { state.submit(name.text, email.text, password.text, confirm.text) }

    ScreenBody {
        anchors.fill: parent
        navigator: screen.navigator
        route: screen.route
        focus: true

        FocusPanel {
            objectName: "signUpPanel"
            anchors.fill: parent
            allowedDirections: FocusPanel.Up | FocusPanel.Down | FocusPanel.Left | FocusPanel.Right

            AccountPageLayout {
                anchors.fill: parent
                anchors.bottomMargin: bottomBar.height
                title: App.tx("Create account", "Création de compte")
                subtitle: App.tx("Create your account to access your channels and manage your subscription.",
                                 "Créez votre compte pour accéder à vos chaînes et gérer votre abonnement.")

                GoogleButton {
                    objectName: "googleButton"
                    busy: state.googleBusy
                    onClicked: state.continueWithGoogle()
                }
                OrDivider { text: App.tx("OR BY EMAIL", "OU PAR E-MAIL") }
                AccountField {
                    id: name
                    objectName: "nameField"
                    label: App.tx("Full name", "Nom complet")
                    error: state.nameError
                    onEdited: state.edited("name")
                    input.focus: true
                    onAccepted: email.input.forceActiveFocus()
                }
                AccountField {
                    id: email
                    objectName: "emailField"
                    label: App.tx("Email address", "Adresse e-mail")
                    email: true
                    error: state.emailError
                    onEdited: state.edited("email")
                    onAccepted: password.input.forceActiveFocus()
                }
                AccountField {
                    id: password
                    objectName: "passwordField"
                    label: App.tx("Password", "Mot de passe")
                    password: true
                    error: state.passwordError
                    onEdited: state.edited("password")
                    onAccepted: confirm.input.forceActiveFocus()
                }
                // Shown also while the field shows its error.
                Text {
                    objectName: "passwordHint"
                    Layout.topMargin: -8
                    textFormat: Text.PlainText
                    font.family: App.theme.fontFamily
                    font.pixelSize: 11
                    color: App.theme.mutedText
                    text: App.tx("8 characters minimum", "8 caractères minimum")
                }
                AccountField {
                    id: confirm
                    objectName: "confirmField"
                    label: App.tx("Confirm password", "Confirmer le mot de passe")
                    password: true
                    error: state.confirmError
                    onEdited: state.edited("confirm")
                    onAccepted: screen.submit()
                }
                // One focusable row: OK or a tap toggles the box; a tap on a link opens its page.
                TvFocusable {
                    id: terms
                    objectName: "termsRow"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(20, termsText.height) + 8
                    onSelect: state.toggleTerms()

                    Rectangle {
                        id: box
                        objectName: "termsBox"
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 3
                        border.width: 1
                        border.color: state.termsAccepted ? App.theme.accent : App.theme.outline
                        color: state.termsAccepted ? App.theme.accent : "transparent"
                        Text {
                            anchors.centerIn: parent
                            visible: state.termsAccepted
                            text: "\u2713"
                            font.pixelSize: 14
                            color: App.theme.onAccent
                        }
                    }
                    Text {
                        id: termsText
                        objectName: "termsText"
                        anchors.left: box.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        // Rich text leaves the line height out of its implicit height.
                        height: contentHeight
                        wrapMode: Text.Wrap
                        font.family: App.theme.fontFamily
                        font.pixelSize: 13
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.45
                        color: App.theme.onSurface
                        // Rich text for the links' weight of 600 (Archivo's semi-bold face) in the
                        // primary colour. Our own fixed texts only: nothing from outside goes in.
                        textFormat: Text.RichText
                        readonly property string linkStyle: "color:" + App.theme.accent + ";font-family:'"
                                                            + App.theme.font(13, 600).family + "';font-weight:600"
                        text: App.tx("I accept the ", "J'accepte les ")
                              + "<a href=\"terms\" style=\"" + linkStyle + "\">" + App.tx("terms of use", "conditions d'utilisation") + "</a>"
                              + App.tx(" and the ", " et la ")
                              + "<a href=\"privacy\" style=\"" + linkStyle + "\">" + App.tx("privacy policy", "politique de confidentialité") + "</a>."
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: (mouse) => {
                            const point = mapToItem(termsText, mouse.x, mouse.y);
                            const link = termsText.linkAt(point.x, point.y);
                            if (link === "terms")
                                state.openTerms();
                            else if (link === "privacy")
                                state.openPrivacy();
                            else
                                state.toggleTerms();
                        }
                    }
                }
                // The inline links take no remote focus: on television, and once the keys have
                // reached the terms row, the pages have buttons too (they stay, so nothing moves
                // under a pointer afterwards).
                Flow {
                    id: termLinks
                    objectName: "tvLinks"
                    property bool keysReachedTerms: false
                    visible: App.isTvDevice || keysReachedTerms
                    Connections {
                        target: terms
                        function onActiveFocusChanged() {
                            if (terms.activeFocus && FocusHighlight.traditional)
                                termLinks.keysReachedTerms = true;
                        }
                    }
                    Layout.fillWidth: true
                    spacing: 8
                    ThemeButton {
                        objectName: "tvTermsButton"
                        kind: "text"
                        text: App.tx("terms of use", "conditions d'utilisation")
                        onClicked: state.openTerms()
                    }
                    ThemeButton {
                        objectName: "tvPrivacyButton"
                        kind: "text"
                        text: App.tx("privacy policy", "politique de confidentialité")
                        onClicked: state.openPrivacy()
                    }
                }
                BusyButton {
                    objectName: "submitButton"
                    busy: state.busy
                    text: App.tx("Create my account", "Créer mon compte")
                    onClicked: screen.submit()
                }
            }

            AccountBottomBar {
                id: bottomBar
                anchors.bottom: parent.bottom
                width: parent.width
                question: App.tx("Already have an account? ", "Vous avez déjà un compte ? ")
                link: App.tx("Sign in", "Connectez-vous")
                onActivated: screen.navigator.maybePop()
            }
        }
    }
}
