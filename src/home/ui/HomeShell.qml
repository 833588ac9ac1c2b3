import QtQuick
import Telvora.Shell
import Telvora.Account
import Telvora.Home

// The frame of the home destinations: a bottom bar (compact), a rail (medium) or the side
// panel (expanded, never on television) beside the destination's page. The page is made once,
// in a content panel that never moves to another parent: switching layouts changes only the
// navigation. Sequential focus visits the content (order 0) before the navigation (order 1).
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

    TvTraversalPolicy {
        id: group
        anchors.fill: parent
        ordered: !shell.compact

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

        TvTraversalPolicy {
            id: contentPart
            order: 0
            x: shell.compact ? 0 : shell.navWidth + 1
            y: logoBar.height
            width: parent.width - x
            height: parent.height - y - (shell.compact ? 80 : 0)

            FocusPanel {
                id: contentPanel
                objectName: "homeContentPanel"
                anchors.fill: parent
                key: shellState.contentKey
                allowedDirections: shell.compact ? 0 : (FocusPanel.Up | FocusPanel.Down)

                Item {
                    id: bodyHolder
                    objectName: "homeBody"
                    anchors.fill: parent
                    clip: true
                }
            }
        }

        Rectangle {
            visible: !shell.compact
            x: shell.navWidth
            width: 1
            height: parent.height
            color: App.theme.outline
        }

        TvTraversalPolicy {
            id: navPart
            order: 1
            x: 0
            y: shell.compact ? parent.height - 80 : 0
            width: shell.compact ? parent.width : shell.navWidth
            height: shell.compact ? 80 : parent.height

            FocusPanel {
                id: navPanel
                objectName: "homeNavPanel"
                anchors.fill: parent
                allowedDirections: shell.compact ? 0 : (FocusPanel.Up | FocusPanel.Down)

                // Plain items, not loaders: a loader is a focus scope, which would split the
                // frame's page in two for the traversal.
                HomeNavBar {
                    anchors.fill: parent
                    visible: shell.compact
                    enabled: visible
                    current: shell.homeIndex
                    onChosen: (index) => shellState.switchTab(index)
                }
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
