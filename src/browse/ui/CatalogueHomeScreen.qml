import QtQuick
import QtQuick.Window
import Telvora.Shell
import Telvora.Library
import Telvora.Sources
import Telvora.Browse

// The body the films and the series screens share: the status panel, or the compact list of
// categories, or the wide category panel beside the poster grid and the preview. The twin
// gives its state, its kind's texts and its preview pane.
Rectangle {
    id: screen
    required property Route route
    required property Navigator navigator
    required property CatalogueNavigation catalogue
    // A FilmsScreenState or a SeriesScreenState.
    property QtObject screenState
    property string kind: "movies"
    // The file of the preview pane in this module, given the holder, the page and the previewed item.
    property string previewFile
    readonly property bool ready: screenState !== null && screenState.panel === "layout"
    readonly property bool wide: screenState !== null && screenState.wide
    // Back from a page it opened (the player, the details), the focus returns to the poster of
    // the item opened rather than to the first entry.
    readonly property bool current: navigator !== null && navigator.top === route
    onCurrentChanged: if (current) Qt.callLater(screen.returnFocus)
    function returnFocus() {
        if (!screen.screenState || !screen.current)
            return;
        const row = screen.screenState.takeReturnFocusRow();
        if (row >= 0 && wideLayout.visible)
            (screen.kind === "movies" ? filmGrid : seriesGrid).focusRow(row);
    }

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
    Binding {
        target: screen.screenState
        property: "availableWidth"
        value: screen.Window.width > 0 ? screen.Window.width : screen.width
    }
    Component.onCompleted: {
        screenState.parental = screen.catalogue.parental;
        screenState.dialogs = parentalDialogs;
        screenState.actions = actions;
        screenState.open();
    }
    AfterFirstFrame {
        onDrawn: if (screen.screenState) screen.screenState.firstFrame()
    }
    EscapeGoesBack {
        pageItem: screen
        navigator: screen.navigator
        route: screen.route
    }

    StatusView {
        id: status
        objectName: "statusPanel"
        anchors.fill: parent
        visible: !screen.ready
        message: screen.screenState ? screen.screenState.panelText : ""
        busy: screen.screenState !== null && screen.screenState.panelBusy
    }
    // Retry only after a failure without a list.
    Binding {
        target: status
        property: "onRetry"
        value: screen.screenState && screen.screenState.canRetry ? (() => screen.screenState.retry()) : null
    }

    // Compact: the count line and title, then the categories, each opening a list page.
    Item {
        id: compactLayout
        objectName: "compactLayout"
        anchors.fill: parent
        visible: screen.ready && !screen.wide

        Item {
            id: compactHeader
            width: parent.width
            height: 76
            Column {
                anchors.left: parent.left
                anchors.right: compactOrder.left
                anchors.leftMargin: 20
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ThemeText {
                    objectName: "countLine"
                    width: parent.width
                    role: App.theme.labelSmall
                    color: App.theme.mutedText
                    text: screen.screenState ? screen.screenState.countLine : ""
                    elide: Text.ElideRight
                }
                ThemeText {
                    objectName: "screenTitle"
                    width: parent.width
                    role: App.theme.headlineSmall
                    text: screen.screenState ? screen.screenState.title : ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            CategoryOrderButton {
                id: compactOrder
                objectName: "categoryOrderButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                tooltip: App.tx("Category order", "Ordre des catégories")
                onClicked: screen.screenState.openCategoryOrder()
            }
        }
        FocusPanel {
            anchors.top: compactHeader.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            allowedDirections: FocusPanel.Up | FocusPanel.Down
            CatalogueCategoryList {
                objectName: "compactCategoryList"
                layoutArea: compactLayout
                anchors.fill: parent
                active: compactLayout.visible
                screenState: screen.screenState
            }
        }
    }

    // Wide: the category panel, then the count line and title of the filter over the preview
    // and the grid.
    Item {
        id: wideLayout
        objectName: "wideLayout"
        anchors.fill: parent
        visible: screen.ready && screen.wide

        FocusPanel {
            id: categoryPanel
            objectName: "categoryPanel"
            width: screen.screenState ? screen.screenState.panelWidth : 240
            height: parent.height
            allowedDirections: FocusPanel.Up | FocusPanel.Down

            Item {
                id: panelHeading
                width: parent.width
                height: 64
                ThemeText {
                    anchors.left: parent.left
                    anchors.right: wideOrder.left
                    anchors.leftMargin: 20
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    role: App.theme.titleMedium
                    text: App.tx("Categories", "Catégories")
                    elide: Text.ElideRight
                }
                CategoryOrderButton {
                    id: wideOrder
                    objectName: "categoryOrderButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    tooltip: App.tx("Category order", "Ordre des catégories")
                    onClicked: screen.screenState.openCategoryOrder()
                }
            }
            CatalogueCategoryList {
                objectName: "wideCategoryList"
                layoutArea: wideLayout
                anchors.top: panelHeading.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                active: wideLayout.visible
                screenState: screen.screenState
            }
        }
        Rectangle {
            id: panelLine
            x: categoryPanel.width
            width: 1
            height: parent.height
            color: App.theme.divider
        }

        FocusPanel {
            id: content
            objectName: "contentPanel"
            x: panelLine.x + 1
            width: parent.width - x
            height: parent.height
            allowedDirections: FocusPanel.Up | FocusPanel.Down

            Column {
                id: contentHeader
                x: 20
                y: 14
                width: parent.width - 40
                spacing: 2
                ThemeText {
                    objectName: "shownCountLine"
                    width: parent.width
                    role: App.theme.labelSmall
                    color: App.theme.mutedText
                    text: screen.screenState ? screen.screenState.shownCountLine : ""
                    elide: Text.ElideRight
                }
                ThemeText {
                    objectName: "filterTitle"
                    width: parent.width
                    role: App.theme.titleLarge
                    text: screen.screenState ? screen.screenState.filterTitle : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            // The preview pane of the previewed item, made from its file as a plain item (a
            // loader would be a focus scope of its own).
            Item {
                id: previewHost
                objectName: "previewHost"
                anchors.top: contentHeader.bottom
                anchors.topMargin: 10
                width: parent.width
                height: pane ? pane.implicitHeight : 0
                visible: pane !== null
                property Item pane: null
                readonly property var previewed: screen.screenState && wideLayout.visible ? screen.screenState.previewed
                                                                                          : undefined
                onPreviewedChanged: update()
                function update() {
                    if (previewed === undefined || previewed === null) {
                        if (pane) {
                            pane.destroy();
                            pane = null;
                        }
                        return;
                    }
                    if (pane) {
                        if (screen.kind === "movies")
                            pane.film = previewed;
                        else
                            pane.series = previewed;
                        return;
                    }
                    if (screen.previewFile === "")
                        return;
                    const component = Qt.createComponent(Qt.resolvedUrl(screen.previewFile));
                    if (component.status !== Component.Ready) {
                        console.warn(component.errorString());
                        return;
                    }
                    if (screen.kind === "movies") {
                        pane = component.createObject(previewHost, {
                            "width": Qt.binding(() => previewHost.width),
                            "films": screen.catalogue.films,
                            "navigator": screen.navigator,
                            "route": screen.route,
                            "film": previewed
                        });
                    } else {
                        pane = component.createObject(previewHost, {
                            "width": Qt.binding(() => previewHost.width),
                            "seriesHolder": screen.catalogue.series,
                            "series": previewed
                        });
                        if (pane)
                            pane.viewSeries.connect(() => screen.screenState.openPreviewed());
                    }
                }
            }

            FilmGrid {
                id: filmGrid
                objectName: "posterGrid"
                visible: screen.kind === "movies"
                anchors.top: previewHost.visible ? previewHost.bottom : contentHeader.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                width: parent.width
                // A new filter builds a new grid that starts at the top.
                gridKey: visible && screen.screenState ? screen.screenState.gridKey : ""
                model: visible && screen.screenState ? screen.screenState.shownItems : null
                favouriteKeys: visible && screen.screenState ? screen.screenState.favouriteIds : []
                selectedKey: visible && screen.screenState ? screen.screenState.previewedId : ""
                onTapped: (index) => screen.screenState.tapPoster(index)
                onLongPressed: (index) => screen.screenState.longPressPoster(index)
                onKeyFocused: (index) => screen.screenState.focusPoster(index)
            }
            SeriesGrid {
                id: seriesGrid
                objectName: "posterGrid"
                visible: screen.kind === "series"
                anchors.top: previewHost.visible ? previewHost.bottom : contentHeader.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                width: parent.width
                gridKey: visible && screen.screenState ? screen.screenState.gridKey : ""
                model: visible && screen.screenState ? screen.screenState.shownItems : null
                favouriteKeys: visible && screen.screenState ? screen.screenState.favouriteIds : []
                selectedKey: visible && screen.screenState ? screen.screenState.previewedId : ""
                onTapped: (index) => screen.screenState.tapPoster(index)
                onKeyFocused: (index) => screen.screenState.focusPoster(index)
            }
        }
    }
}
