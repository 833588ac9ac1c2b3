import QtQuick
import QtQuick.Window
import Telvora.Shell
import Telvora.Library
import Telvora.Sources
import Telvora.Browse

// "/controlled" (home tab 4): locked until the parental code is given (or a first one set),
// then the count of held-back categories of each kind. The frame makes a new screen on every
// visit, so the code is asked each time.
Rectangle {
    id: screen
    objectName: "controlledContentScreen"
    required property Route route
    required property Navigator navigator
    required property CatalogueNavigation catalogue

    color: App.theme.background

    NavigatorParentalDialogs {
        id: parentalDialogs
        navigator: screen.navigator
        route: screen.route
        holder: screen.catalogue.parental
    }
    NavigatorCatalogueActions {
        id: actions
        catalogue: screen.catalogue
        navigator: screen.navigator
        route: screen.route
    }
    ControlledContentScreenState {
        id: controlled
        parental: screen.catalogue.parental
        dialogs: parentalDialogs
        channels: screen.catalogue.channels
        films: screen.catalogue.films
        series: screen.catalogue.series
        actions: actions
        onUnlockedChanged: if (unlocked) Qt.callLater(() => { if (kindRows.visible) channelRow.forceActiveFocus(); })
    }
    AfterFirstFrame {
        onDrawn: controlled.firstFrame()
    }
    EscapeGoesBack {
        pageItem: screen
        navigator: screen.navigator
        route: screen.route
    }

    ThemeText {
        id: heading
        objectName: "controlledTitle"
        x: 20
        y: 18
        width: parent.width - 40
        role: App.theme.headlineSmall
        text: App.tx("Controlled content", "Contenu contrôlé")
        elide: Text.ElideRight
    }

    Column {
        id: lockedBody
        objectName: "lockedBody"
        visible: !controlled.unlocked
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        spacing: 16

        LineIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            name: "lock"
            color: App.theme.accent
        }
        ThemeText {
            objectName: "lockedText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: App.theme.mutedText
            text: controlled.lockedText
        }
        ThemeButton {
            id: unlockButton
            objectName: "unlockButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: controlled.unlockLabel
            onClicked: controlled.unlock()
            Component.onCompleted: Qt.callLater(() => { if (lockedBody.visible) unlockButton.forceActiveFocus(); })
        }
    }

    FocusPanel {
        id: kindRows
        objectName: "kindRows"
        visible: controlled.unlocked
        anchors.top: heading.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: parent.width
        allowedDirections: FocusPanel.Up | FocusPanel.Down

        Column {
            width: parent.width

            CategoryPanelRow {
                id: channelRow
                objectName: "channelCategoriesRow"
                width: parent.width
                icon: "tv"
                title: App.tx("Channel categories", "Catégories de chaînes")
                count: controlled.channelCategoryCount
                autofocus: true
                onSelect: controlled.openKind("live")
            }
            CategoryPanelRow {
                objectName: "filmCategoriesRow"
                visible: controlled.showsFilmAndSeriesRows
                width: parent.width
                icon: "film"
                title: App.tx("Film categories", "Catégories de films")
                count: controlled.filmCategoryCount
                onSelect: controlled.openKind("movies")
            }
            CategoryPanelRow {
                objectName: "seriesCategoriesRow"
                visible: controlled.showsFilmAndSeriesRows
                width: parent.width
                icon: "series"
                title: App.tx("Series categories", "Catégories de séries")
                count: controlled.seriesCategoryCount
                onSelect: controlled.openKind("series")
            }
            Text {
                objectName: "adultNote"
                x: 20
                width: parent.width - 40
                topPadding: 16
                text: App.tx("Adult categories are put here automatically: they can't be moved back to the normal lists.",
                             "Les catégories adultes sont placées ici d'office : elles ne peuvent pas être rendues aux listes normales.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: App.theme.font(12, 400)
                color: App.theme.mutedText
            }
        }
    }
}
