import QtQuick
import Telvora.Shell

// A divider: 1 px in the outline colour.
Rectangle {
    implicitHeight: App.theme.dividerThickness
    color: App.theme.divider
}
