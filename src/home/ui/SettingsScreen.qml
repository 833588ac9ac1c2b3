import QtQuick
import QtQuick.Window
import Telvora.Shell
import Telvora.Account
import Telvora.Library
import Telvora.Home

// "/settings": appearance, display size (television), language, playlists, parental code,
// account and version, in one list under a title that does not scroll.
Rectangle {
    id: screen
    objectName: "settingsScreen"
    required property Route route
    required property Navigator navigator
    required property PlaylistActions playlists
    required property AuthHolder auth
    required property ParentalHolder parental

    color: App.theme.background

    SettingsScreenState {
        id: settings
        actions: screen.playlists
        auth: screen.auth
        navigator: screen.navigator
        route: screen.route
    }
    NavigatorParentalDialogs {
        id: parentalDialogs
        navigator: screen.navigator
        route: screen.route
        holder: screen.parental
    }
    KeyHandlerRegistration {
        onKeyEvent: (event) => {
            if (event.key !== Qt.Key_Escape || !event.isDown || !screen.visible)
                return;
            if (!screen.navigator || screen.navigator.top !== screen.route)
                return;
            event.accepted = true;
            screen.navigator.maybePop();
        }
    }

    function isInside(item, block) {
        for (let p = item; p; p = p.parent) {
            if (p === block)
                return true;
        }
        return false;
    }
    // 200 ms, ease-out; skipped while the list has no extent yet.
    function scrollTo(y) {
        if (list.contentHeight <= 0 || list.height <= 0)
            return;
        const target = Math.max(0, Math.min(y, list.contentHeight - list.height));
        if (Math.abs(list.contentY - target) < 0.5)
            return;
        scroll.to = target;
        scroll.restart();
    }
    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        duration: 200
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const focused = screen.Window.activeFocusItem;
            if (focused && screen.isInside(focused, topBlock))
                screen.scrollTo(0);
        }
    }

    ThemeText {
        id: title
        objectName: "settingsTitle"
        x: 20
        y: 24
        width: parent.width - 40
        role: App.theme.headlineSmall
        text: App.tx("Preferences", "Préférences")
        elide: Text.ElideRight
    }

    Flickable {
        id: list
        objectName: "settingsList"
        anchors.top: title.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: Math.min(680, parent.width)
        anchors.horizontalCenter: parent.horizontalCenter
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: list.width

            Column {
                id: topBlock
                width: parent.width

                Item {
                    objectName: "accountCard"
                    visible: settings.hasUser
                    width: parent.width
                    height: visible ? 52 + 28 : 0
                    Rectangle {
                        id: avatar
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 52
                        height: 52
                        radius: 26
                        color: App.theme.accent
                        Text {
                            objectName: "accountInitials"
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: settings.initials
                            font: App.theme.font(18, 800)
                            color: App.theme.onAccent
                        }
                    }
                    Column {
                        anchors.left: avatar.right
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        ThemeText {
                            width: parent.width
                            role: App.theme.titleMedium
                            text: settings.userName
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: settings.userEmail
                            elide: Text.ElideRight
                            font: App.theme.font(13, 400)
                            color: App.theme.mutedText
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: App.theme.outline
                    }
                }
                SettingsSectionHeader {
                    title: App.tx("Appearance", "Apparence")
                }
                ChoiceRow {
                    objectName: "themeChoice"
                    current: App.themeModeHolder ? App.themeModeHolder.mode : ""
                    options: [{"label": App.tx("Light", "Clair"), "value": "light"},
                              {"label": App.tx("Dark", "Sombre"), "value": "dark"},
                              {"label": App.tx("System", "Système"), "value": "system"}]
                    onChosen: (value) => App.themeModeHolder.choose(value)
                }
            }

            Column {
                objectName: "displaySizeSection"
                visible: App.isTvDevice
                width: parent.width
                height: visible ? implicitHeight : 0
                SettingsSectionHeader {
                    title: App.tx("Display size", "Taille de l'affichage")
                }
                ChoiceRow {
                    objectName: "densityChoice"
                    current: App.density ? App.density.density : ""
                    options: [{"label": App.tx("Compact", "Compacte"), "value": "compact"},
                              {"label": App.tx("Normal", "Normale"), "value": "normal"},
                              {"label": App.tx("Large", "Grande"), "value": "large"}]
                    onChosen: (value) => App.density.choose(value)
                }
                Text {
                    x: 20
                    width: parent.width - 40
                    topPadding: -12
                    bottomPadding: 8
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: App.tx("Size of the panels and text on this TV.",
                                 "Taille des panneaux et du texte sur ce téléviseur.")
                    font: App.theme.font(12, 400)
                    color: App.theme.mutedText
                }
            }

            SettingsSectionHeader {
                title: App.tx("Language", "Langue")
            }
            ChoiceRow {
                objectName: "languageChoice"
                current: App.languageHolder ? (App.languageHolder.languageCode === "" ? "system"
                                                                                    : App.languageHolder.languageCode) : ""
                options: [{"label": App.tx("System", "Système"), "value": "system"},
                          {"label": "Français", "value": "fr"},
                          {"label": "English", "value": "en"}]
                onChosen: (value) => App.languageHolder.choose(value === "system" ? "" : value)
            }

            SettingsSectionHeader {
                title: "Playlists"
            }
            SettingsRow {
                objectName: "noPlaylistRow"
                visible: settings.cards.count === 0
                height: visible ? implicitHeight : 0
                title: App.tx("No playlist imported", "Aucune playlist importée")
                titleColor: App.theme.mutedText
                trailingText: App.tx("Import", "Importer")
                onTriggered: settings.addPlaylist()
            }
            Column {
                objectName: "playlistCards"
                visible: settings.cards.count > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: settings.cards
                    delegate: Item {
                        required property var model
                        required property int index
                        required property string playlistId
                        width: column.width
                        height: card.implicitHeight
                        PlaylistCard {
                            id: card
                            objectName: "playlistCard" + parent.index
                            x: 20
                            width: parent.width - 40
                            height: implicitHeight
                            playlist: parent.model
                            onTapped: settings.toggleCard(parent.playlistId)
                            onRefreshRequested: settings.refreshCard(parent.playlistId)
                            onDeleteRequested: settings.deleteCard(parent.playlistId)
                        }
                    }
                }
            }
            Text {
                objectName: "playlistsNote"
                visible: settings.playlistsNote !== ""
                x: 20
                width: parent.width - 40
                topPadding: 10
                bottomPadding: 4
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: settings.playlistsNote
                font: App.theme.font(12, 400)
                color: App.theme.mutedText
            }
            SettingsRow {
                objectName: "addPlaylistRow"
                visible: settings.cards.count > 0
                height: visible ? implicitHeight : 0
                title: App.tx("Add a playlist", "Ajouter une playlist")
                trailingIcon: "plus"
                onTriggered: settings.addPlaylist()
            }

            SettingsSectionHeader {
                title: App.tx("Parental control", "Contrôle parental")
            }
            SettingsRow {
                objectName: "changeCodeRow"
                visible: screen.parental && screen.parental.pinSet
                height: visible ? implicitHeight : 0
                title: App.tx("Change the parental code", "Modifier le code parental")
                trailingIcon: "chevron"
                onTriggered: parentalDialogs.changeParentalCode()
            }
            SettingsRow {
                objectName: "removeCodeRow"
                visible: screen.parental && screen.parental.pinSet
                height: visible ? implicitHeight : 0
                title: App.tx("Remove the parental code", "Supprimer le code parental")
                titleColor: App.theme.error
                onTriggered: parentalDialogs.removeParentalCode()
            }
            SettingsRow {
                objectName: "setCodeRow"
                visible: !(screen.parental && screen.parental.pinSet)
                height: visible ? implicitHeight : 0
                title: App.tx("Set the parental code", "Définir le code parental")
                trailingIcon: "chevron"
                onTriggered: parentalDialogs.setParentalCode()
            }
            Text {
                x: 20
                width: parent.width - 40
                topPadding: 10
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: App.tx("Press and hold a category to put it under parental control: it disappears from the lists and moves to “Controlled content”, reached with the code. Adult categories are put there automatically.",
                             "Maintenez appuyée une catégorie pour la placer sous contrôle parental : elle disparaît des listes et se retrouve dans « Contenu contrôlé », accessible avec le code. Les catégories adultes y sont placées d'office.")
                font: App.theme.font(12, 400)
                color: App.theme.mutedText
            }

            SettingsSectionHeader {
                title: App.tx("Account", "Compte")
            }
            SettingsRow {
                objectName: "changePasswordRow"
                title: App.tx("Change password", "Changer le mot de passe")
                trailingIcon: "chevron"
                onTriggered: settings.changePassword()
            }
            SettingsRow {
                objectName: "signOutRow"
                title: App.tx("Sign out", "Se déconnecter")
                titleColor: App.theme.error
                onTriggered: settings.signOut()
                onFocusChange: (focused) => {
                    if (focused)
                        screen.scrollTo(list.contentHeight - list.height);
                }
            }

            Item {
                width: parent.width
                height: footer.implicitHeight + 48
                Column {
                    id: footer
                    anchors.centerIn: parent
                    spacing: 10
                    AppLogo {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 28
                        wordmark: true
                    }
                    Text {
                        objectName: "versionLine"
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: settings.versionText
                        font.family: "JetBrains Mono"
                        font.pixelSize: 11
                        color: App.theme.mutedText
                    }
                }
            }
        }
    }
}
