import QtQuick
import Telvora.Shell

// The rows under a synopsis: a bold label with its suffix, then the value (plain text).
Column {
    id: column
    // Rows of label and value.
    property RowsModel rows: null
    spacing: 6

    Repeater {
        model: column.rows
        delegate: Item {
            id: row
            required property string label
            required property string value
            width: column.width
            height: Math.max(labelText.height, valueText.height)
            ThemeText {
                id: labelText
                text: row.label
                weight: 800
            }
            ThemeText {
                id: valueText
                x: labelText.width
                width: Math.max(0, column.width - labelText.width)
                text: row.value
                wrapMode: Text.Wrap
            }
        }
    }
}
