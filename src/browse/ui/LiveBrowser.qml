import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Player
import Telvora.Browse

// The wide face of the live home screen: the category pane, the channel pane once an entry is
// chosen, and the preview once a channel is, side by side in a row that scrolls sideways when
// the window is narrower than the areas need. A new area is brought into view after the next
// frame; replacing or clearing one never scrolls.
Flickable {
    id: browser
    objectName: "liveBrowser"
    required property LiveHomeScreenState screenState
    property PlayerController playerController: null
    property bool routeCurrent: true
    readonly property bool playerFullscreen: previewRepeater.count > 0 && previewRepeater.itemAt(0).fullscreen

    signal categoryLongPressed(string category)
    signal categoryOrderRequested()

    clip: true
    contentWidth: screenState.contentWidth
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds

    property bool scrollPending: false
    Connections {
        target: browser.screenState
        function onScrollToEndRequested() { browser.scrollPending = true; }
    }
    Connections {
        target: browser.Window.window
        enabled: browser.scrollPending
        function onFrameSwapped() {
            browser.scrollPending = false;
            if (!browser.visible)
                return;
            const end = Math.max(0, browser.contentWidth - browser.width);
            if (Math.abs(browser.contentX - end) < 0.5)
                return;
            scroll.to = end;
            scroll.restart();
        }
    }
    NumberAnimation {
        id: scroll
        target: browser
        property: "contentX"
        duration: 250
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Row {
        height: browser.height

        LiveCategoryPane {
            objectName: "liveCategoryPane"
            width: browser.screenState.categoryPaneWidth
            height: parent.height
            screenState: browser.screenState
            onCategoryLongPressed: (category) => browser.categoryLongPressed(category)
            onCategoryOrderRequested: browser.categoryOrderRequested()
        }

        // The selection is the pane's identity: another one makes a fresh pane.
        Repeater {
            model: browser.screenState.hasSelection ? [browser.screenState.selectionKey] : []
            delegate: FocusPanel {
                objectName: "channelPanePanel"
                width: browser.screenState.channelPaneWidth
                height: browser.height
                key: modelData
                allowedDirections: FocusPanel.Up | FocusPanel.Down
                LiveChannelPane {
                    objectName: "liveChannelPane"
                    anchors.fill: parent
                    screenState: browser.screenState
                }
            }
        }

        Item {
            id: third
            width: Math.max(0, browser.contentWidth - browser.screenState.categoryPaneWidth
                            - browser.screenState.channelPaneWidth)
            height: browser.height

            SelectionPrompt {
                anchors.fill: parent
                visible: !browser.screenState.hasChannel
                hasSelection: browser.screenState.hasSelection
            }
            // Made once a channel is chosen; another channel updates the player in place.
            Repeater {
                id: previewRepeater
                model: browser.screenState.hasChannel ? 1 : 0
                delegate: FocusPanel {
                    readonly property bool fullscreen: preview.player.fullscreen
                    width: third.width
                    height: third.height
                    allowedDirections: FocusPanel.Up | FocusPanel.Down
                    LivePreviewPane {
                        id: preview
                        objectName: "livePreviewPane"
                        anchors.fill: parent
                        screenState: browser.screenState
                        playerController: browser.playerController
                        routeCurrent: browser.routeCurrent
                    }
                }
            }
        }
    }
}
