import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell

// An action of the details pages and the previews: an icon and a label, filled ("solid"),
// outlined or as text; `dense` is the previews' compact style. The icons are the shell's line
// icons, plus "circle" (an empty ring).
Button {
    id: control

    property string kind: "outlined"
    property string iconName: ""
    property color iconColor: labelColor
    property bool dense: false
    readonly property color labelColor: kind === "solid" ? App.theme.onAccent
                                      : kind === "text" ? App.theme.textButtonAccent
                                      : App.theme.onSurface

    leftPadding: kind === "text" ? 8 : (dense ? 12 : App.theme.buttonPaddingH)
    rightPadding: leftPadding
    topPadding: dense ? 4 : App.theme.buttonPaddingV
    bottomPadding: topPadding

    Keys.onPressed: (event) => App.pressOnOk(control, event)

    contentItem: Row {
        spacing: 8
        Item {
            visible: control.iconName !== ""
            width: control.dense ? 16 : 20
            height: width
            anchors.verticalCenter: parent.verticalCenter
            LineIcon {
                anchors.fill: parent
                visible: control.iconName !== "circle"
                name: control.iconName
                color: control.iconColor
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                visible: control.iconName === "circle"
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: control.iconColor
            }
        }
        ThemeText {
            anchors.verticalCenter: parent.verticalCenter
            role: App.theme.labelLarge
            text: control.text
            color: control.labelColor
            opacity: control.enabled ? 1 : 0.4
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitHeight: control.dense ? 32 : 40
        radius: App.theme.radius
        color: control.kind === "solid" ? App.theme.accent : "transparent"
        opacity: control.down ? 0.85 : 1
        border.width: control.kind === "outlined" ? App.theme.outlineWidth : 0
        border.color: App.theme.outline

        FocusBorder {
            shown: control.visualFocus || control.activeFocus
        }
    }
}
