import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Telvora.Shell
import Telvora.Library
import Telvora.Browse

// The held-back categories of one kind, inside the controlled destination: each opens its
// list, and is released (or, for an adult one, explained) by its button or a long press.
Rectangle {
    id: page
    objectName: "controlledCategoriesPage"
    required property Route route
    required property Navigator navigator
    required property CatalogueNavigation catalogue

    color: App.theme.background

    NavigatorParentalDialogs {
        id: parentalDialogs
        navigator: page.navigator
        route: page.route
        holder: page.catalogue.parental
    }
    NavigatorCatalogueActions {
        id: actions
        catalogue: page.catalogue
        navigator: page.navigator
        route: page.route
    }
    ControlledCategoriesPageState {
        id: controlled
        kind: page.route.arguments.kind ?? "live"
        availableWidth: page.Window.width > 0 ? page.Window.width : page.width
        parental: page.catalogue.parental
        dialogs: parentalDialogs
        channels: page.catalogue.channels
        films: page.catalogue.films
        series: page.catalogue.series
        actions: actions
    }
    EscapeGoesBack {
        pageItem: page
        navigator: page.navigator
        route: page.route
    }

    Item {
        id: header
        width: parent.width
        height: 64

        HeaderBackButton {
            id: back
            navigator: page.navigator
            route: page.route
        }
        ThemeText {
            objectName: "pageTitle"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            role: App.theme.titleLarge
            text: controlled.title
            elide: Text.ElideRight
        }
    }

    ThemeText {
        objectName: "emptyText"
        visible: controlled.rows.count === 0
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: App.theme.mutedText
        text: App.tx("No category under control here. Press and hold a category in its list to put it here.",
                     "Aucune catégorie sous contrôle ici. Maintenez appuyée une catégorie dans sa liste pour l'y placer.")
    }

    FocusPanel {
        visible: controlled.rows.count > 0
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        allowedDirections: FocusPanel.Up | FocusPanel.Down

        FocusListView {
            id: list
            objectName: "controlledList"
            anchors.fill: parent
            clip: true
            model: controlled.rows
            header: PanelHint {
                objectName: "releaseHint"
                width: list.width
                text: App.tx("Tap the icon next to a category, or hold OK/Enter on its row, to make it visible in the normal lists again.",
                             "Touchez l'icône à droite d'une catégorie, ou maintenez OK/Entrée sur sa ligne, pour la rendre aux listes normales.")
            }
            delegate: CategoryPanelRow {
                id: row
                required property int index
                required property var model
                readonly property bool adult: model.adult === true
                objectName: "controlledRow:" + model.name
                width: ListView.view.width
                icon: adult ? "lock" : "eyeOff"
                title: model.name ?? ""
                count: model.count ?? 0
                autofocus: index === 0
                actionIcon: adult ? "info" : "lockOpen"
                actionTooltip: adult ? App.tx("Adult categories are put here automatically: they can't be moved back to the normal lists.",
                                              "Les catégories adultes sont placées ici d'office : elles ne peuvent pas être rendues aux listes normales.")
                                     : App.tx("Release", "Libérer")
                onSelect: controlled.openRow(index)
                onLongPress: controlled.holdRow(index)
                onAction: controlled.holdRow(index)
                Component.onCompleted: if (index === 0) Qt.callLater(() => { if (row.visible) row.forceActiveFocus(); })
            }
        }
    }
}
