import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Library
import Telvora.Browse

// The channel pane of the wide live browser: the count in words above the entry's name, then
// the channels of the selection in rows of one fixed height. The current row is marked by
// comparing each row's address with the state's current one, so a new channel redraws two rows
// and never resets the list.
Rectangle {
    id: pane
    required property LiveHomeScreenState screenState
    property ChannelsHolder holder: screenState.channels

    color: "transparent"

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: App.theme.divider
    }

    Column {
        id: header
        x: 20
        width: parent.width - 41
        height: 72
        topPadding: 14
        spacing: 2
        ThemeText {
            objectName: "channelPaneCount"
            width: parent.width
            role: App.theme.labelSmall
            color: App.theme.mutedText
            text: pane.screenState.channelCountText(pane.screenState.selectionChannelCount, App.language)
            elide: Text.ElideRight
        }
        ThemeText {
            objectName: "channelPaneTitle"
            width: parent.width
            role: App.theme.titleMedium
            text: {
                switch (pane.screenState.selectionKind) {
                case "all": return App.tx("All channels", "Toutes les chaînes");
                case "favorites": return App.tx("Favorites", "Favoris");
                case "recent": return App.tx("Recently watched", "Vus récemment");
                default: return pane.screenState.selectionCategory;
                }
            }
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    ThemeText {
        objectName: "channelPaneEmpty"
        visible: pane.screenState.selectionChannelCount === 0
        anchors.centerIn: parent
        color: App.theme.mutedText
        text: App.tx("No channels.", "Aucune chaîne.")
    }

    FocusListView {
        id: list
        objectName: "channelPaneList"
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width - 1
        clip: true
        visible: pane.screenState.selectionChannelCount > 0
        model: pane.screenState.selectionChannels
        delegate: ChannelListRow {
            objectName: "channelRow"
            width: list.width
            height: 64
            holder: pane.holder
            selected: channel.url === pane.screenState.currentUrl
            onSelect: pane.screenState.tapChannelAt(index)
        }
    }
}
