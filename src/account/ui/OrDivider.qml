import QtQuick
import QtQuick.Layouts
import Telvora.Shell

// A line, a word with 12 px on each side, a line.
RowLayout {
    property alias text: word.text
    spacing: 12
    Layout.fillWidth: true
    Rectangle { Layout.fillWidth: true; height: 1; color: App.theme.outline }
    ThemeText { id: word; color: App.theme.mutedText; role: App.theme.labelSmall }
    Rectangle { Layout.fillWidth: true; height: 1; color: App.theme.outline }
}
