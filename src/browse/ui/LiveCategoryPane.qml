import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Browse

// The category pane of the wide live browser: the header, the three fixed entries, the hint
// and one row per ordered category. Choices go to the screen's state; a long press on a
// category row and the order button are the screen's to handle.
Rectangle {
    id: pane
    required property LiveHomeScreenState screenState
    signal categoryLongPressed(string category)
    signal categoryOrderRequested()

    color: "transparent"
    implicitWidth: 240

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: App.theme.divider
    }

    Item {
        id: header
        width: parent.width - 1
        height: 72
        Column {
            anchors.left: parent.left
            anchors.right: orderButton.left
            anchors.leftMargin: 20
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ThemeText {
                objectName: "paneCountLine"
                width: parent.width
                role: App.theme.labelSmall
                color: App.theme.mutedText
                text: pane.screenState.playlistsLabel + " · " + pane.screenState.visibleChannelCount
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            ThemeText {
                objectName: "paneTitle"
                width: parent.width
                role: App.theme.titleMedium
                text: App.tx("Categories", "Catégories")
                elide: Text.ElideRight
            }
        }
        ToolButton {
            id: orderButton
            objectName: "categoryOrderButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            padding: 7
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            Keys.onPressed: (event) => App.pressOnOk(orderButton, event)
            ToolTip.visible: hovered
            ToolTip.text: App.tx("Category order", "Ordre des catégories")
            background: Rectangle {
                radius: 18
                color: orderButton.hovered ? App.theme.raisedSurface : "transparent"
                FocusBorder {
                    shown: orderButton.activeFocus
                }
            }
            contentItem: LineIcon { name: "reorder"; color: App.theme.mutedText }
            onClicked: pane.categoryOrderRequested()
        }
    }

    FocusPanel {
        id: panel
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width - 1
        allowedDirections: FocusPanel.Up | FocusPanel.Down

        HeadedList {
            id: list
            objectName: "categoryList"
            anchors.fill: parent
            clip: true
            items: pane.screenState.categories
            head: [
                Component {
                    LiveCategoryRow {
                        titleLines: 2
                        objectName: "allChannelsRow"
                        icon: "tv"
                        title: App.tx("All channels", "Toutes les chaînes")
                        count: pane.screenState.visibleChannelCount
                        highlighted: pane.screenState.selectionKind === "all"
                        titleColor: highlighted ? App.theme.accent : App.theme.onSurface
                        autofocus: !pane.screenState.hasSelection
                        onSelect: pane.screenState.chooseAll()
                    }
                },
                Component {
                    LiveCategoryRow {
                        titleLines: 2
                        objectName: "favoritesRow"
                        icon: "starOutline"
                        title: App.tx("Favorites", "Favoris")
                        count: pane.screenState.favoriteCount
                        highlighted: pane.screenState.selectionKind === "favorites"
                        titleColor: highlighted ? App.theme.accent : App.theme.onSurface
                        onSelect: pane.screenState.chooseFavorites()
                    }
                },
                Component {
                    LiveCategoryRow {
                        titleLines: 2
                        objectName: "recentRow"
                        icon: "history"
                        title: App.tx("Recently watched", "Vus récemment")
                        count: pane.screenState.recentCount
                        highlighted: pane.screenState.selectionKind === "recent"
                        titleColor: highlighted ? App.theme.accent : App.theme.onSurface
                        onSelect: pane.screenState.chooseRecent()
                    }
                },
                Component {
                    PanelHint {
                        objectName: "paneHint"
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
                    highlighted: pane.screenState.selectionKind === "category"
                                 && pane.screenState.selectionCategory === title
                    titleColor: highlighted ? App.theme.accent : App.theme.onSurface
                    onSelect: pane.screenState.chooseCategory(title)
                    onLongPress: pane.categoryLongPressed(title)
                }
            }
        }
    }
}
