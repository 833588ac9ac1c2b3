import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Telvora.Shell

// The resume question: the accepting action has the focus and closes with true, the other one
// closes with false; Escape or a tap outside closes with no answer.
Rectangle {
    id: dialog
    required property Route route
    required property Navigator navigator
    readonly property var args: route ? route.arguments : ({})

    width: Math.min(440, Window.width > 0 ? Window.width - 48 : 440)
    implicitHeight: column.implicitHeight + 48
    height: implicitHeight
    color: App.theme.raisedSurface
    radius: App.theme.radius

    function close(value) {
        if (navigator && route)
            navigator.popRoute(route, value)
    }

    Keys.onEscapePressed: close(undefined)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ThemeText {
            Layout.fillWidth: true
            role: App.theme.titleLarge
            text: dialog.args.title || ""
            wrapMode: Text.Wrap
        }
        ThemeText {
            Layout.fillWidth: true
            text: dialog.args.message || ""
            color: App.theme.mutedText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            ThemeButton {
                objectName: "declineButton"
                kind: "text"
                text: dialog.args.declineLabel || ""
                onClicked: dialog.close(false)
            }
            ThemeButton {
                id: accept
                objectName: "acceptButton"
                kind: "solid"
                text: dialog.args.acceptLabel || ""
                focus: true
                onClicked: dialog.close(true)
            }
        }
    }

    Component.onCompleted: accept.forceActiveFocus()
}
