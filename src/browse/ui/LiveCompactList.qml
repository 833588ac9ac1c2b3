import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Browse

// The live home screen on a compact window: the header and the category list; an entry opens
// its channel list page. A long press on a category row asks to put it under control.
Item {
    id: compact
    objectName: "liveCompactList"
    required property LiveHomeScreenState screenState
    // kind: "all", "favorites", "recent" or "category".
    signal open(string kind, string category)
    signal categoryLongPressed(string category)
    signal categoryOrderRequested()

    Item {
        id: header
        width: parent.width
        height: 76
        Column {
            anchors.left: parent.left
            anchors.right: orderButton.left
            anchors.leftMargin: 20
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ThemeText {
                objectName: "compactCountLine"
                width: parent.width
                role: App.theme.labelSmall
                color: App.theme.mutedText
                text: compact.screenState.playlistsLabel + " · "
                      + compact.screenState.channelCountText(compact.screenState.visibleChannelCount, App.language)
                elide: Text.ElideRight
            }
            ThemeText {
                objectName: "compactTitle"
                width: parent.width
                role: App.theme.headlineSmall
                text: App.tx("Live", "Direct")
                elide: Text.ElideRight
            }
        }
        CategoryOrderButton {
            id: orderButton
            objectName: "compactOrderButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            tooltip: App.tx("Category order", "Ordre des catégories")
            onClicked: compact.categoryOrderRequested()
        }
    }

    FocusPanel {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        allowedDirections: FocusPanel.Up | FocusPanel.Down

        HeadedList {
            objectName: "compactCategoryList"
            anchors.fill: parent
            clip: true
            items: compact.screenState.categories
            head: [
                Component {
                    ThemeText {
                        objectName: "compactHeading"
                        leftPadding: 20
                        topPadding: 12
                        bottomPadding: 8
                        role: App.theme.labelSmall
                        color: App.theme.mutedText
                        font.letterSpacing: 1
                        text: App.tx("CATEGORIES", "CATÉGORIES")
                    }
                },
                Component {
                    LiveCategoryRow {
                        titleLines: 2
                        objectName: "allChannelsRow"
                        icon: "tv"
                        title: App.tx("All channels", "Toutes les chaînes")
                        count: compact.screenState.visibleChannelCount
                        highlighted: true
                        bold: true
                        titleColor: App.theme.accent
                        autofocus: true
                        onSelect: compact.open("all", "")
                    }
                },
                Component {
                    LiveCategoryRow {
                        titleLines: 2
                        objectName: "favoritesRow"
                        icon: "starOutline"
                        title: App.tx("Favorites", "Favoris")
                        count: compact.screenState.favoriteCount
                        onSelect: compact.open("favorites", "")
                    }
                },
                Component {
                    LiveCategoryRow {
                        titleLines: 2
                        objectName: "recentRow"
                        icon: "history"
                        title: App.tx("Recently watched", "Vus récemment")
                        count: compact.screenState.recentCount
                        onSelect: compact.open("recent", "")
                    }
                },
                Component {
                    PanelHint {
                        text: App.tx("Press and hold a category to move it to the controlled content.",
                                     "Maintenez appuyée une catégorie pour la basculer vers le contenu contrôlé.")
                    }
                }
            ]
            itemDelegate: Component {
                LiveCategoryRow {
                    titleLines: 2
                    objectName: "categoryRow"
                    title: item ? item.name : ""
                    count: item ? item.count : 0
                    onSelect: compact.open("category", title)
                    onLongPress: compact.categoryLongPressed(title)
                }
            }
        }
    }
}
