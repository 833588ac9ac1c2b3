import QtQuick
import QtQuick.Controls.Basic
import Telvora.Shell

// The themed input field: raised surface, 1-px outline (error colour when it shows an error),
// 2-px outline in the text colour while focused.
TextField {
    id: control

    property bool showsError: false

    font: App.theme.bodyMedium.font
    color: App.theme.onSurface
    placeholderTextColor: App.theme.mutedText
    selectionColor: App.theme.accent
    selectedTextColor: App.theme.onAccent
    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12

    background: Rectangle {
        implicitWidth: 240
        implicitHeight: 44
        radius: App.theme.radius
        color: App.theme.raisedSurface
        border.width: control.activeFocus ? App.theme.inputFocusWidth : App.theme.outlineWidth
        border.color: control.activeFocus ? App.theme.focusColor
                    : control.showsError ? App.theme.error
                    : App.theme.outline
    }
}
