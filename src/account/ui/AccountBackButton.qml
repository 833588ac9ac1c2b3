import QtQuick
import Telvora.Shell

// The back arrow of the account pages' top bar: a 24-pixel arrow on a 48-pixel button.
ThemeButton {
    kind: "text"
    width: 48
    height: 48
    padding: 12
    leftPadding: 12
    rightPadding: 12
    Accessible.name: App.tx("Back", "Retour")
    contentItem: LineIcon {
        objectName: "backArrow"
        implicitWidth: 24
        implicitHeight: 24
        name: "back"
        color: App.theme.onSurface
    }
}
