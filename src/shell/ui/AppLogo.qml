import QtQuick
import Telvora.Shell

// The product mark, optionally followed by the wordmark, as a row of minimal width.
Row {
    id: logo
    property real size: 48
    property bool wordmark: true

    spacing: wordmark ? 0.35 * size : 0

    LogoItem {
        width: logo.size
        height: logo.size
        backgroundColor: App.theme.accent
        glyphColor: App.theme.onAccent
    }
    Text {
        // Each Archivo weight is a family of its own; the theme names the face.
        readonly property font face: App.theme.font(Math.round(0.62 * logo.size), 800)
        visible: logo.wordmark
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: "Telvora"
        color: App.theme.onSurface
        font.family: face.family
        font.pixelSize: face.pixelSize
        font.weight: face.weight
        font.letterSpacing: -0.03 * logo.size
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.0
    }
}
