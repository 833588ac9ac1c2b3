import QtQuick
import QtQuick.Layouts
import Telvora.Shell

// The frame of the account pages: a vertical scroll, 24 px at the sides, at most 480 px wide and
// centred; at the top on compact widths (and on every width with `atTop`), centred vertically
// otherwise. Logo, title, subtitle, then the page's own items.
Flickable {
    id: frame
    property string title
    property string subtitle
    default property alias content: column.data
    readonly property bool compact: width < 600
    property bool atTop: false

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        width: Math.min(480, frame.width - 48)
        x: (frame.width - width) / 2
        y: frame.compact || frame.atTop ? 24 : Math.max(24, (frame.height - implicitHeight) / 2)
        spacing: 14

        AppLogo {
            size: 40
            wordmark: true
            Layout.bottomMargin: 10
        }
        ThemeText {
            objectName: "pageTitle"
            role: App.theme.headlineSmall
            text: frame.title
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        ThemeText {
            text: frame.subtitle
            color: App.theme.mutedText
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            wrapMode: Text.Wrap
        }
    }
}
