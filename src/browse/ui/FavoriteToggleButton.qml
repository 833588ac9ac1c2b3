import QtQuick
import Telvora.Shell

// The favourite star of a film or series: a filled amber star when it is a favourite, an
// outlined one otherwise, with the label its state gives.
VodActionButton {
    property bool favorite: false

    kind: "outlined"
    iconName: favorite ? "star" : "star-outline"
    iconColor: favorite ? "#FFC107" : App.theme.onSurface
}
