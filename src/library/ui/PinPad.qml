import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Telvora.Shell
import Telvora.Library

// The PIN pad dialog over a PinPadController (route argument "pad"): the padlock, title and
// subtitle, four dots, the error line and the keys. Digits of the keyboard and the keypad,
// Backspace and Escape act on the entry; the arrows move focus between the keys, OK presses the
// focused one.
FocusScope {
    id: dialog
    required property Route route
    required property Navigator navigator
    readonly property PinPadController pad: route ? route.arguments.pad : null
    readonly property int entered: pad ? pad.enteredCount : 0
    // The keys in reading order, three to a row.
    readonly property var keyLabels: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "cancel", "0", "delete"]

    // The loader that centres a dialog has no width of its own: the window sets the limit.
    width: Math.min(320, Window.width > 0 ? Window.width - 32 : 320)
    implicitHeight: column.implicitHeight + 48
    height: implicitHeight

    function press(label) {
        if (!dialog.pad)
            return;
        if (label === "cancel")
            dialog.pad.cancel();
        else if (label === "delete")
            dialog.pad.deleteDigit();
        else
            dialog.pad.addDigit(Number(label));
    }

    // The arrows move between the keys by their places (the focus panel around them); the
    // digits, Backspace and Escape act on the entry wherever the focus is.
    Keys.onPressed: (event) => {
        event.accepted = dialog.pad ? dialog.pad.handleKey(event.key) : false;
    }

    Rectangle {
        anchors.fill: parent
        color: App.theme.surface
        radius: App.theme.radius
        border.width: App.theme.outlineWidth
        border.color: App.theme.outline
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 0

        LineIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            name: "padlock"
            color: App.theme.accent
        }
        ThemeText {
            objectName: "pinTitle"
            Layout.fillWidth: true
            Layout.topMargin: 12
            role: App.theme.titleLarge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.pad ? dialog.pad.title : ""
        }
        Text {
            objectName: "pinSubtitle"
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            font.pixelSize: 13
            color: App.theme.mutedText
            text: dialog.pad ? dialog.pad.subtitle : ""
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            spacing: 16
            Repeater {
                model: 4
                delegate: Rectangle {
                    required property int index
                    objectName: "pin-dot-" + index
                    readonly property bool filled: index < dialog.entered
                    width: 16
                    height: 16
                    radius: 8
                    border.width: 2
                    border.color: filled ? App.theme.accent : App.theme.outline
                    color: filled ? App.theme.accent : "transparent"
                }
            }
        }
        Text {
            objectName: "pinError"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            font.pixelSize: 13
            color: App.theme.error
            text: dialog.pad ? dialog.pad.error : ""
        }
        FocusPanel {
            objectName: "pinKeys"
            Layout.fillWidth: true
            implicitHeight: grid.implicitHeight
            allowedDirections: FocusPanel.Up | FocusPanel.Down | FocusPanel.Left | FocusPanel.Right

            GridLayout {
                id: grid
                width: parent.width
                columns: 3
                rowSpacing: 8
                columnSpacing: 8
                Repeater {
                    id: keys
                    model: dialog.keyLabels
                    delegate: PinKey {
                        required property string modelData
                        required property int index
                        Layout.fillWidth: true
                        objectName: "pin-" + modelData
                        text: modelData === "cancel" ? App.tx("Cancel", "Annuler")
                            : modelData === "delete" ? App.tx("Delete", "Effacer") : modelData
                        iconName: modelData === "cancel" ? "close" : modelData === "delete" ? "backspace" : ""
                        autofocus: modelData === "5"
                        onSelect: dialog.press(modelData)
                    }
                }
            }
        }
    }

    Component.onCompleted: {
        if (keys.count > 4)
            keys.itemAt(4).forceActiveFocus();
    }
}
