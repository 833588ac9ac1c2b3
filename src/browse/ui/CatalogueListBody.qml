import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Browse

// The body of the film and series list and category pages: a back button, the count line
// above the title, then the posters. The page's state decides what a tap opens.
Rectangle {
    id: page
    required property Route route
    required property Navigator navigator
    required property CatalogueNavigation catalogue
    // A FilmListPageState or a SeriesListPageState.
    property QtObject pageState
    property bool films: true

    color: App.theme.background

    NavigatorCatalogueActions {
        id: actions
        catalogue: page.catalogue
        navigator: page.navigator
        route: page.route
    }
    Component.onCompleted: pageState.actions = actions
    // Back from the details it opened, the focus returns to the poster of the item opened.
    readonly property bool current: navigator !== null && navigator.top === route
    onCurrentChanged: if (current) Qt.callLater(page.returnFocus)
    function returnFocus() {
        if (!page.pageState || !page.current)
            return;
        const row = page.pageState.takeReturnFocusRow();
        if (row >= 0)
            (page.films ? filmGrid : seriesGrid).focusRow(row);
    }

    EscapeGoesBack {
        pageItem: page
        navigator: page.navigator
        route: page.route
    }

    Item {
        anchors.fill: parent

        Item {
            id: header
            width: parent.width
            height: 68

            HeaderBackButton {
                id: back
                navigator: page.navigator
                route: page.route
            }
            Column {
                anchors.left: back.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ThemeText {
                    objectName: "countLine"
                    width: parent.width
                    role: App.theme.labelSmall
                    color: App.theme.mutedText
                    text: page.pageState ? page.pageState.countLine : ""
                    elide: Text.ElideRight
                }
                ThemeText {
                    objectName: "pageTitle"
                    width: parent.width
                    role: App.theme.titleLarge
                    text: page.pageState ? page.pageState.title : ""
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }

        FilmGrid {
            id: filmGrid
            objectName: "posterGrid"
            visible: page.films
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            model: page.films && page.pageState ? page.pageState.items : null
            favouriteKeys: page.films && page.pageState ? page.pageState.favouriteIds : []
            onTapped: (index) => page.pageState.tapItem(index)
            onLongPressed: (index) => page.pageState.longPressItem(index)
        }
        SeriesGrid {
            id: seriesGrid
            objectName: "posterGrid"
            visible: !page.films
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            model: !page.films && page.pageState ? page.pageState.items : null
            favouriteKeys: !page.films && page.pageState ? page.pageState.favouriteIds : []
            onTapped: (index) => page.pageState.tapItem(index)
        }
    }
}
