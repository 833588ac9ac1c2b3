import QtQuick
import QtQuick.Window
import Telvora.Shell
import Telvora.Browse

// The entries of the films' or series' category panel: all, favourites, recents, the hint, then
// one row per category in the kind's order. Compact rows open list pages; wide rows choose the
// grid's filter (the state decides by its width).
HeadedList {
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
    items: screenState ? screenState.categories : []
    head: [
        Component {
            CategoryPanelRow {
                objectName: "allRow"
                title: list.screenState ? list.screenState.allLabel : ""
                count: list.screenState ? list.screenState.visibleCount : 0
                highlighted: list.screenState !== null && list.screenState.allSelected
                // The focus starts here on the wide layout only, once it is shown (the list is
                // made while the catalogue still loads, and made again when its rows change).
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
        },
        Component {
            CategoryPanelRow {
                objectName: "favoritesRow"
                icon: "starOutline"
                title: App.tx("Favorites", "Favoris")
                count: list.screenState ? list.screenState.favoritesCount : 0
                highlighted: list.screenState !== null && list.screenState.favoritesSelected
                onSelect: list.screenState.tapFavorites()
            }
        },
        Component {
            CategoryPanelRow {
                objectName: "recentsRow"
                icon: "history"
                title: App.tx("Recently watched", "Vus récemment")
                count: list.screenState ? list.screenState.recentsCount : 0
                highlighted: list.screenState !== null && list.screenState.recentsSelected
                onSelect: list.screenState.tapRecents()
            }
        },
        Component {
            PanelHint {
                objectName: "panelHint"
                text: App.tx("Press and hold a category to move it to the controlled content.",
                             "Maintenez appuyée une catégorie pour la basculer vers le contenu contrôlé.")
            }
        }
    ]
    itemDelegate: Component {
        CategoryPanelRow {
            objectName: "categoryRow:" + title
            title: item ? item.name : ""
            count: item ? item.count : 0
            highlighted: list.screenState !== null && list.screenState.wide
                         && !list.screenState.favoritesSelected && !list.screenState.recentsSelected
                         && list.screenState.selectedCategory === title
            onSelect: list.screenState.tapCategory(title)
            onLongPress: list.screenState.longPressCategory(title)
        }
    }
}
