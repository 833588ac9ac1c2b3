import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Library
import Telvora.Browse

// The channel list of the compact layout: all channels (with the category chips), the
// favourites, the recents or one category, as a tile grid or a row list. A channel opens the
// compact channel page.
ScreenBody {
    id: page
    objectName: "channelListPage"
    required navigator
    required route
    required property ChannelsHolder channels

    ChannelListPageState {
        id: pageState
        channels: page.channels
        category: page.route.arguments.category || ""
        favorites: page.route.arguments.favorites === true
        recents: page.route.arguments.recents === true
        Component.onCompleted: start()
    }

    Rectangle {
        anchors.fill: parent
        color: App.theme.background
    }

    Item {
        id: topBar
        width: parent.width
        height: 60
        PageBackButton {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.navigator.maybePop()
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LayoutToggleButton {
                objectName: "listLayoutButton"
                icon: "list"
                chosen: !pageState.gridView
                onSelect: pageState.setGridLayout(false)
            }
            LayoutToggleButton {
                objectName: "gridLayoutButton"
                icon: "grid"
                chosen: pageState.gridView
                onSelect: pageState.setGridLayout(true)
            }
        }
    }

    Column {
        id: header
        x: 20
        y: topBar.height
        width: parent.width - 40
        spacing: 2
        ThemeText {
            objectName: "listPlaylists"
            width: parent.width
            role: App.theme.labelSmall
            color: App.theme.mutedText
            text: pageState.playlistsLabel
            elide: Text.ElideRight
        }
        ThemeText {
            objectName: "listTitle"
            width: parent.width
            role: App.theme.headlineSmall
            // The filter's notifier stands for every new state of the holder.
            text: (pageState.filter, pageState.channelCount, pageState.title(App.language))
            elide: Text.ElideRight
        }
    }

    ListView {
        id: chips
        objectName: "categoryChips"
        visible: pageState.chipsShown
        y: header.y + header.height + 12
        x: 20
        width: parent.width - 40
        height: visible ? 32 : 0
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        keyNavigationEnabled: false
        cacheBuffer: 400
        model: pageState.chipsShown ? pageState.chips.length + 1 : 0
        delegate: CategoryChip {
            required property int index
            objectName: index === 0 ? "allChip" : "categoryChip"
            label: index === 0 ? App.tx("All", "Toutes") : pageState.chips[index - 1]
            chosen: index === 0 ? pageState.filter === "" : pageState.filter === label
            onSelect: pageState.chooseChip(index === 0 ? "" : label)
        }
    }

    Item {
        id: body
        y: chips.y + chips.height + 16
        width: parent.width
        height: parent.height - y

        ThemeText {
            objectName: "listEmpty"
            visible: pageState.channelCount === 0
            anchors.centerIn: parent
            color: App.theme.mutedText
            text: App.tx("No channels.", "Aucune chaîne.")
        }
        ChannelGrid {
            objectName: "channelGrid"
            visible: pageState.channelCount > 0 && pageState.gridView
            anchors.fill: parent
            model: pageState.channelModel
            holder: page.channels
            onChannelSelected: (index) => pageState.play(index, page.navigator)
        }
        FocusPanel {
            visible: pageState.channelCount > 0 && !pageState.gridView
            anchors.fill: parent
            allowedDirections: FocusPanel.Up | FocusPanel.Down
            FocusListView {
                id: rows
                objectName: "channelRowList"
                anchors.fill: parent
                clip: true
                model: parent.visible ? pageState.channelModel : null
                delegate: ChannelListRow {
                    objectName: "channelRow"
                    width: rows.width
                    height: 64
                    holder: page.channels
                    categoryFallback: true
                    onSelect: pageState.play(index, page.navigator)
                }
            }
        }
    }
}
