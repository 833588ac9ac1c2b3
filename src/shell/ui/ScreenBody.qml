import QtQuick
import Telvora.Shell

// The body of a page: Escape goes back one page when canLeave allows it and the page is on top.
// Its key handler sees every key of the window (not only those of the focused item) while the
// body exists, and is removed with it.
FocusScope {
    id: body
    property Navigator navigator: null
    property Route route: null
    // A function giving false to stay; none lets every Escape leave.
    property var canLeave: null
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    KeyHandlerRegistration {
        onKeyEvent: (event) => {
            if (event.key !== Qt.Key_Escape || !event.isDown)
                return;
            if (!body.visible)
                return;
            if (body.canLeave && body.canLeave() === false)
                return;
            if (!body.navigator || !body.route || body.navigator.top !== body.route)
                return;
            event.accepted = true;
            body.navigator.maybePop();
        }
    }
}
