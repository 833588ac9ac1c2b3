import QtQuick
import Telvora.Shell

// The rows under a synopsis: a bold label with its suffix, then the value (plain text).
Column {
    id: column
    // [{label, value}]
    property var rows: []
    spacing: 6

    Repeater {
        model: column.rows
        delegate: Item {
            required property var modelData
            width: column.width
            height: Math.max(label.height, value.height)
            ThemeText {
                id: label
                text: modelData.label
                weight: 800
            }
            ThemeText {
                id: value
                x: label.width
                width: Math.max(0, column.width - label.width)
                text: modelData.value
                wrapMode: Text.Wrap
            }
        }
    }
}
