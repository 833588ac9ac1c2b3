import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Browse

// The channels of one category inside the home frame under the tab it was opened from; a
// channel opens the live channel page. Framed, so its root is a plain item.
Rectangle {
    id: page
    objectName: "channelCategoryPage"
    required property Navigator navigator
    required property Route route
    required property ChannelsHolder channels

    color: App.theme.background

    ChannelCategoryPageState {
        id: pageState
        channels: page.channels
        category: page.route.arguments.category || ""
        tab: page.route.arguments.tab !== undefined ? page.route.arguments.tab : 0
    }
    KeyHandlerRegistration {
        onKeyEvent: (event) => {
            if (event.key !== Qt.Key_Escape || !event.isDown || !page.visible)
                return;
            if (!page.navigator || page.navigator.top !== page.route)
                return;
            event.accepted = true;
            page.navigator.maybePop();
        }
    }

    Item {
        id: header
        width: parent.width
        height: 72
        PageBackButton {
            id: back
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.navigator.maybePop()
        }
        Column {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ThemeText {
                objectName: "categoryPageCount"
                width: parent.width
                role: App.theme.labelSmall
                color: App.theme.mutedText
                text: LiveTexts.channelCount(pageState.channelCount, App.language)
                elide: Text.ElideRight
            }
            ThemeText {
                objectName: "categoryPageTitle"
                width: parent.width
                role: App.theme.titleLarge
                text: pageState.category
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    ThemeText {
        objectName: "categoryPageEmpty"
        visible: pageState.channelCount === 0
        anchors.centerIn: parent
        color: App.theme.mutedText
        text: App.tx("No channels.", "Aucune chaîne.")
    }
    ChannelGrid {
        objectName: "channelGrid"
        visible: pageState.channelCount > 0
        y: header.height
        width: parent.width
        height: parent.height - y
        model: pageState.channelModel
        holder: page.channels
        onChannelSelected: (index) => pageState.play(index, page.navigator)
    }
}
