import QtQuick
import Telvora.Shell

// The body of a page: Escape goes back one page when canLeave allows it and the page is on top.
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

    Keys.onEscapePressed: (event) => {
        if (!navigator || !route || navigator.top !== route)
            return;
        if (canLeave && canLeave() === false)
            return;
        event.accepted = true;
        navigator.maybePop();
    }
}
