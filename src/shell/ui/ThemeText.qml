import QtQuick
import Telvora.Shell

// A text in one of the theme's roles, in the colour for text on surfaces unless told otherwise.
Text {
    property TextRole role: App.theme.bodyMedium
    // Another weight than the role's; set it here rather than font.weight, which would leave
    // the role's face and show no difference.
    property int weight: role.weight

    font: role.withWeight(weight)
    lineHeightMode: Text.FixedHeight
    lineHeight: role.lineHeightPx
    color: App.theme.onSurface
    textFormat: Text.PlainText
}
