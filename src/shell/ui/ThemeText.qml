import QtQuick
import Telvora.Shell

// A text in one of the theme's roles, in the colour for text on surfaces unless told otherwise.
Text {
    property TextRole role: App.theme.bodyMedium

    font: role.font
    lineHeightMode: Text.FixedHeight
    lineHeight: role.lineHeightPx
    color: App.theme.onSurface
    textFormat: Text.PlainText
}
