import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell

// The themed button: "solid", "outlined" or "text". Square, label in the label-large role.
Button {
    id: control

    property string kind: "solid"
    readonly property color labelColor: kind === "solid" ? App.theme.onAccent
                                      : kind === "text" ? App.theme.textButtonAccent
                                      : App.theme.onSurface

    leftPadding: kind === "text" ? 8 : App.theme.buttonPaddingH
    rightPadding: leftPadding
    topPadding: App.theme.buttonPaddingV
    bottomPadding: App.theme.buttonPaddingV

    // OK on a remote, and Enter, press the focused button as Space does.
    Keys.onPressed: (event) => App.pressOnOk(control, event)

    contentItem: ThemeText {
        role: App.theme.labelLarge
        text: control.text
        color: control.labelColor
        opacity: control.enabled ? 1 : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 40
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
