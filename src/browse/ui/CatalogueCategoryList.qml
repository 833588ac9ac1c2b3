import QtQuick
import QtQuick.Window
import Telvora.Shell
import Telvora.Browse

// The entries of the films' or series' category panel: all, favourites, recents and the hint
// as the list's header, then one row per category in the kind's order. Compact rows open list
// pages; wide rows choose the grid's filter (the state decides by its width). No row sits in a
// loader: a loader is a focus scope, which would keep the arrows inside its one row.
FocusListView {
    id: list
    // A FilmsScreenState or a SeriesScreenState.
    property QtObject screenState
    // Only the shown layout's list takes the initial focus.
    property bool active: true
    // The layout the list belongs to: while the focus is inside it, the list takes none.
    property Item layoutArea: null

    function holdsFocus() {
        for (let p = Window.activeFocusItem; p; p = p.parent) {
            if (p === layoutArea)
                return true;
        }
        return false;
    }

    clip: true
    model: screenState ? screenState.categories : null
    // A positioner leaves out what is hidden: the header has no height until the layout shows,
    // and the view keeps its place as the header then grows above the first row. A list still
    // at its start stays there, its header in view. Positioned once the header is made: the
    // height first changes while the view is still creating it, and a view positioned then
    // would begin a second header before the first is complete.
    property real headerExtent: 0
    function followHeader(extent) {
        const atStart = Math.abs(contentY + headerExtent) < 0.5;
        headerExtent = extent;
        if (atStart)
            Qt.callLater(positionViewAtBeginning);
    }
    header: Column {
        width: list.width
        onHeightChanged: list.followHeader(height)

        CategoryPanelRow {
            objectName: "allRow"
            width: parent.width
            title: list.screenState ? list.screenState.allLabel : ""
            count: list.screenState ? list.screenState.visibleCount : 0
            highlighted: list.screenState !== null && list.screenState.allSelected
            // The focus starts here on the wide layout only, once it is shown (the list is
            // made while the catalogue still loads).
            autofocus: list.active && list.screenState !== null && list.screenState.wide
            onSelect: list.screenState.tapAll()
            onAutofocusChanged: Qt.callLater(takeStartFocus)
            onVisibleChanged: Qt.callLater(takeStartFocus)
            Component.onCompleted: Qt.callLater(takeStartFocus)
            function takeStartFocus() {
                if (autofocus && visible && !list.holdsFocus())
                    forceActiveFocus();
            }
        }
        CategoryPanelRow {
            objectName: "favoritesRow"
            width: parent.width
            icon: "starOutline"
            title: App.tx("Favorites", "Favoris")
            count: list.screenState ? list.screenState.favoritesCount : 0
            highlighted: list.screenState !== null && list.screenState.favoritesSelected
            onSelect: list.screenState.tapFavorites()
        }
        CategoryPanelRow {
            objectName: "recentsRow"
            width: parent.width
            icon: "history"
            title: App.tx("Recently watched", "Vus récemment")
            count: list.screenState ? list.screenState.recentsCount : 0
            highlighted: list.screenState !== null && list.screenState.recentsSelected
            onSelect: list.screenState.tapRecents()
        }
        PanelHint {
            objectName: "panelHint"
            width: parent.width
            text: App.tx("Press and hold a category to move it to the controlled content.",
                         "Maintenez appuyée une catégorie pour la basculer vers le contenu contrôlé.")
        }
    }
    delegate: CategoryPanelRow {
        required property var model
        objectName: "categoryRow:" + title
        width: ListView.view.width
        title: model.name ?? ""
        count: model.count ?? 0
        highlighted: list.screenState !== null && list.screenState.wide
                     && !list.screenState.favoritesSelected && !list.screenState.recentsSelected
                     && list.screenState.selectedCategory === title
        onSelect: list.screenState.tapCategory(title)
        onLongPress: list.screenState.longPressCategory(title)
    }
}
