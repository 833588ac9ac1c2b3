import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell

// The way back of a details or player page: a "Back" button in the content when wide, a top
// bar holding only the back arrow when compact (or when `arrowOnly`).
Item {
    id: bar
    property Navigator navigator: null
    property bool arrowOnly: false
    property color color: App.theme.onSurface

    implicitHeight: arrowOnly ? 56 : back.implicitHeight
    implicitWidth: arrowOnly ? 56 : back.implicitWidth

    function leave() {
        if (bar.navigator)
            bar.navigator.maybePop();
    }

    VodActionButton {
        id: back
        objectName: "backButton"
        visible: !bar.arrowOnly
        kind: "text"
        iconName: "back"
        text: App.tx("Back", "Retour")
        onClicked: bar.leave()
    }
    ToolButton {
        id: arrow
        objectName: "backArrow"
        visible: bar.arrowOnly
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        contentItem: LineIcon {
            implicitWidth: 24
            implicitHeight: 24
            name: "back"
            color: bar.color
        }
        background: Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: App.theme.radius
            color: arrow.down ? App.theme.raisedSurface : "transparent"
        }
        onClicked: bar.leave()
    }
}
