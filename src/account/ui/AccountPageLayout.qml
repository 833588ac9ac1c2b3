import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Telvora.Shell

// The frame of the account pages: a vertical scroll, 24 px at the sides, at most 480 px wide and
// centred; at the top on compact widths (and on every width with `atTop`), centred vertically
// otherwise. Logo, title, subtitle, then the page's own items. The item with the focus is kept
// in view, whole (a field with its label and error), as the focus moves and the form grows.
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

    readonly property Item focusItem: Window.activeFocusItem
    onFocusItemChanged: Qt.callLater(frame.showFocused)
    onHeightChanged: Qt.callLater(frame.showFocused)

    // Scrolls the least that shows the page item holding the focus, with a margin around it.
    function showFocused() {
        let entry = frame.focusItem;
        while (entry && entry.parent !== column)
            entry = entry.parent;
        if (!entry || frame.contentHeight <= frame.height)
            return;
        const margin = 16;
        const top = column.y + entry.y - margin;
        const bottom = column.y + entry.y + entry.height + margin;
        if (bottom - top > frame.height || top < frame.contentY)
            frame.contentY = Math.max(0, top);
        else if (bottom > frame.contentY + frame.height)
            frame.contentY = Math.min(frame.contentHeight - frame.height, bottom - frame.height);
    }

    ColumnLayout {
        id: column
        width: Math.min(480, frame.width - 48)
        x: (frame.width - width) / 2
        y: frame.compact || frame.atTop ? 24 : Math.max(24, (frame.height - implicitHeight) / 2)
        spacing: 14
        // An error that appears under a field pushes what follows down.
        onImplicitHeightChanged: Qt.callLater(frame.showFocused)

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
