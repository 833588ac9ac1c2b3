import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Telvora.Shell

// The shared confirmation dialog: "Cancel" has the focus and closes with false, the second
// button closes with true. A question of two answers (the resume question) names both buttons,
// gives the focus to the accepting one and closes with no answer on Escape.
Rectangle {
    id: dialog
    required property Route route
    required property Navigator navigator
    readonly property var args: route ? route.arguments : ({})
    property string cancelLabel: App.tx("Cancel", "Annuler")
    property string confirmLabel: args.confirmLabel || ""
    property string cancelName: "cancelButton"
    property string confirmName: "confirmButton"
    property bool focusConfirm: false
    // What Escape closes with.
    property var escapeAnswer: false

    // The loader that centres a dialog has no width of its own: the window sets the limit.
    width: Math.min(440, Window.width > 0 ? Window.width - 48 : 440)
    implicitHeight: column.implicitHeight + 48
    height: implicitHeight
    color: App.theme.raisedSurface
    radius: App.theme.radius

    function close(value) {
        if (navigator && route)
            navigator.popRoute(route, value)
    }

    Keys.onEscapePressed: close(dialog.escapeAnswer)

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
                id: cancel
                objectName: dialog.cancelName
                kind: "text"
                text: dialog.cancelLabel
                focus: !dialog.focusConfirm
                onClicked: dialog.close(false)
            }
            ThemeButton {
                id: confirm
                objectName: dialog.confirmName
                kind: dialog.args.destructive === true ? "text" : "solid"
                text: dialog.confirmLabel
                focus: dialog.focusConfirm
                onClicked: dialog.close(true)
                contentItem: ThemeText {
                    role: App.theme.labelLarge
                    text: confirm.text
                    color: dialog.args.destructive === true ? App.theme.error : confirm.labelColor
                    opacity: confirm.enabled ? 1 : 0.4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }

    Component.onCompleted: (focusConfirm ? confirm : cancel).forceActiveFocus()
}
