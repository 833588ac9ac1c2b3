import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell

// The themed switch: square track and knob; a halo in the text colour at 25 % when focused.
Switch {
    id: control

    indicator: Item {
        implicitWidth: 48
        implicitHeight: 28
        x: control.leftPadding
        y: (control.height - height) / 2

        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 12
            height: parent.height + 12
            color: App.theme.focusColor
            opacity: App.theme.switchHaloOpacity
            visible: control.activeFocus
        }
        Rectangle {
            anchors.fill: parent
            radius: App.theme.radius
            color: control.checked ? App.theme.accent : App.theme.raisedSurface
            border.width: App.theme.outlineWidth
            border.color: control.checked ? App.theme.accent : App.theme.outline
        }
        Rectangle {
            width: 20
            height: 20
            y: 4
            x: control.checked ? parent.width - width - 4 : 4
            radius: App.theme.radius
            color: control.checked ? App.theme.onAccent : App.theme.mutedText
        }
    }

    contentItem: ThemeText {
        text: control.text
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
    }
}
