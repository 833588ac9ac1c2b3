import QtQuick
import Telvora.Shell

// Three segments side by side in a bordered box, 20 px in from each side, 20 px below. The
// segment of `current` is selected; choosing one tells `chosen` its value.
Item {
    id: row
    // [{label, value}, ...] of three.
    property var options: []
    property string current
    signal chosen(string value)

    width: parent ? parent.width : 0
    implicitHeight: box.height + 20

    Rectangle {
        id: box
        x: 20
        width: parent.width - 40
        height: segments.implicitHeight + 2
        color: "transparent"
        border.width: 1
        border.color: App.theme.outline
        radius: App.theme.radius
        clip: true

        Row {
            id: segments
            x: 1
            y: 1
            width: parent.width - 2
            Repeater {
                model: row.options
                delegate: SegmentedChoice {
                    required property var modelData
                    required property int index
                    objectName: row.objectName + "_" + modelData.value
                    width: segments.width / Math.max(1, row.options.length)
                    label: modelData.label
                    current: modelData.value === row.current
                    dividers: index === 1
                    onActivated: row.chosen(modelData.value)
                }
            }
        }
    }
}
