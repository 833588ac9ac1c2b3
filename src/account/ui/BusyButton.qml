import QtQuick
import QtQuick.Layouts
import Telvora.Shell

// A full-width filled button, disabled with an 18-px ring while busy.
ThemeButton {
    id: button
    property bool busy: false
    enabled: !busy
    Layout.fillWidth: true
    Layout.preferredHeight: 48
    contentItem: Item {
        implicitHeight: 24
        ThemeText {
            anchors.centerIn: parent
            visible: !button.busy
            role: App.theme.labelLarge
            text: button.text
            color: button.labelColor
        }
        LoadingSpinner {
            anchors.centerIn: parent
            visible: button.busy
            width: 18
            height: 18
            strokeWidth: 2
            // The label's colour over the button's fill, the mark's letter cut out in the fill.
            color: button.labelColor
            glyphColor: App.theme.accent
        }
    }
}
