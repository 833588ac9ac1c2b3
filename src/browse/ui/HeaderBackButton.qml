import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell
import Telvora.Browse

// The back arrow at the left of a list page's header: it leaves the page while it is on top.
ToolButton {
    id: back
    property Navigator navigator
    property Route route

    objectName: "backButton"
    anchors.left: parent.left
    anchors.leftMargin: 8
    anchors.verticalCenter: parent.verticalCenter
    width: 40
    height: 40
    padding: 9
    focusPolicy: Qt.NoFocus
    ToolTip.visible: hovered
    ToolTip.text: App.tx("Back", "Retour")
    Accessible.name: App.tx("Back", "Retour")
    contentItem: LineIcon {
        name: "back"
        color: App.theme.onSurface
    }
    background: Rectangle {
        radius: 20
        color: back.hovered ? App.theme.raisedSurface : "transparent"
    }
    onClicked: {
        if (back.navigator.top === back.route)
            back.navigator.maybePop();
    }
}
