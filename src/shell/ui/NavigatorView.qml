import QtQuick
import Telvora.Shell

// Renders a navigator's stack. Every route stays alive while covered; the top route is shown,
// and so is whatever lies below a dialog. A route with a frame shows the frame, which makes the
// page inside itself.
Item {
    id: view
    property Navigator navigator: null
    // The page the user sees: the top route's, under any dialogs over it.
    readonly property Item topPage: shownPage
    property Item shownPage: null

    function findTopPage() {
        for (let i = slots.count - 1; i >= 0; --i) {
            const slot = slots.itemAt(i);
            if (slot && !slot.covered && !slot.route.isDialog) {
                shownPage = slot.pageItem;
                return;
            }
        }
        shownPage = null;
    }

    Repeater {
        id: slots
        model: view.navigator
        onItemAdded: Qt.callLater(view.findTopPage)
        onItemRemoved: Qt.callLater(view.findTopPage)

        delegate: Item {
            id: slot
            required property Route route
            required property int routeIndex
            readonly property int depth: view.navigator ? view.navigator.depth : 0
            // Shown when nothing opaque lies above it: the top route, or a route under dialogs.
            readonly property bool covered: {
                if (!view.navigator)
                    return true;
                for (let i = routeIndex + 1; i < depth; ++i) {
                    const above = view.navigator.routeObjectAt(i);
                    if (above && !above.isDialog)
                        return true;
                }
                return false;
            }

            readonly property Item pageItem: page.item
            anchors.fill: parent
            visible: !covered
            enabled: routeIndex === depth - 1
            z: routeIndex
            onCoveredChanged: Qt.callLater(view.findTopPage)
            onPageItemChanged: Qt.callLater(view.findTopPage)

            Rectangle {
                anchors.fill: parent
                visible: slot.route.isDialog
                color: "#99000000"
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (slot.route.barrierDismissible)
                            view.navigator.popRoute(slot.route)
                    }
                }
            }

            Loader {
                id: page
                anchors.fill: slot.route.isDialog ? undefined : parent
                anchors.centerIn: slot.route.isDialog ? parent : undefined
                focus: slot.enabled
                // A framed page is made by its frame, which keeps it in place while only the
                // frame's own parts change.
                Component.onCompleted: {
                    const own = Object.assign({
                        "route": slot.route,
                        "navigator": view.navigator
                    }, slot.route.pageProperties);
                    if (slot.route.frame.toString() === "") {
                        setSource(slot.route.screen, own);
                        return;
                    }
                    setSource(slot.route.frame, Object.assign({
                        "route": slot.route,
                        "navigator": view.navigator,
                        "homeIndex": slot.route.homeIndex,
                        "bodyScreen": slot.route.screen,
                        "bodyProperties": own
                    }, slot.route.frameProperties));
                }
                opacity: 1

                NumberAnimation on opacity {
                    running: slot.route.animated
                    from: 0
                    to: 1
                    duration: 200
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
}
