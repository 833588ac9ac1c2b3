import QtQuick
import Telvora.Shell
import Telvora.Account
import Telvora.Library
import Telvora.Home

// The frame of the home destinations: a bottom bar (compact), a rail (medium) or the side
// panel (expanded, never on television) beside the destination's page. The page is made once
// and keeps its state when the layout changes: it only moves between the compact column and the
// content panel. In the rail and side-panel layouts sequential focus visits the content
// (order 0) before the navigation (order 1); the compact layout adds no focus panel or group.
Item {
    id: shell
    objectName: "homeShell"
    required property Route route
    required property Navigator navigator
    required property int homeIndex
    required property url bodyScreen
    required property var bodyProperties
    required property PlaylistActions playlists
    required property AuthHolder auth
    property Item body: null

    readonly property int layout: shellState.layout
    readonly property bool compact: layout === 0
    readonly property int navWidth: layout === 1 ? 80 : 240
    // Notices stay over the content, clear of the navigation and the user at its bottom.
    readonly property Item noticeArea: contentPart

    HomeShellState {
        id: shellState
        navigator: shell.navigator
        route: shell.route
        homeIndex: shell.homeIndex
        windowWidth: shell.width
    }

    // Compact: a plain column of the logo bar (Live only), the page and the bottom bar, with no
    // focus panel and no focus group of its own: the keys move as on any page.
    Item {
        id: compactColumn
        anchors.fill: parent
        visible: shell.compact
        enabled: visible

        Rectangle {
            id: logoBar
            objectName: "homeLogoBar"
            visible: shell.compact && shell.homeIndex === 0
            width: parent.width
            height: visible ? 52 : 0
            color: App.theme.background
            AppLogo {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                size: 24
                wordmark: true
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: App.theme.outline
            }
        }
        Item {
            id: compactSlot
            y: logoBar.height
            width: parent.width
            height: parent.height - y - navBar.height
        }
        HomeNavBar {
            id: navBar
            y: parent.height - height
            width: parent.width
            height: 80
            current: shell.homeIndex
            onChosen: (index) => shellState.switchTab(index)
        }
    }

    // Medium and expanded: the navigation and the page each in a focus panel, the content
    // visited first.
    TvTraversalPolicy {
        id: group
        anchors.fill: parent
        ordered: true
        visible: !shell.compact
        enabled: visible

        TvTraversalPolicy {
            id: contentPart
            order: 0
            x: shell.navWidth + 1
            width: parent.width - x
            height: parent.height

            FocusPanel {
                id: contentPanel
                objectName: "homeContentPanel"
                anchors.fill: parent
                key: shellState.contentKey
                allowedDirections: FocusPanel.Up | FocusPanel.Down

                Item {
                    id: panelSlot
                    anchors.fill: parent
                }
            }
        }

        Rectangle {
            x: shell.navWidth
            width: 1
            height: parent.height
            color: App.theme.outline
        }

        TvTraversalPolicy {
            id: navPart
            order: 1
            width: shell.navWidth
            height: parent.height

            FocusPanel {
                id: navPanel
                objectName: "homeNavPanel"
                anchors.fill: parent
                allowedDirections: FocusPanel.Up | FocusPanel.Down

                // Plain items, not loaders: a loader is a focus scope, which would split the
                // frame's page in two for the traversal.
                HomeNavRail {
                    anchors.fill: parent
                    visible: shell.layout === 1
                    enabled: visible
                    current: shell.homeIndex
                    onChosen: (index) => shellState.switchTab(index)
                }
                HomeSidePanel {
                    anchors.fill: parent
                    visible: shell.layout === 2
                    enabled: visible
                    current: shell.homeIndex
                    playlists: shell.playlists
                    auth: shell.auth
                    navigator: shell.navigator
                    onChosen: (index) => shellState.switchTab(index)
                }
            }
        }
    }

    // The page, made once: it moves between the two layouts' places and keeps its state.
    Item {
        id: bodyHolder
        objectName: "homeBody"
        parent: shell.compact ? compactSlot : panelSlot
        anchors.fill: parent
        clip: true
    }

    Component.onCompleted: {
        const component = Qt.createComponent(shell.bodyScreen);
        if (component.status !== Component.Ready) {
            console.warn(component.errorString());
            return;
        }
        const page = component.createObject(bodyHolder, shell.bodyProperties);
        if (!page) {
            console.warn(component.errorString());
            return;
        }
        page.anchors.fill = bodyHolder;
        shell.body = page;
    }
}
