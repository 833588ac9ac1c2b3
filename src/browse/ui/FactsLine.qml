import QtQuick
import Telvora.Shell

// The wrapping line under a title: a star and the rating when there is one, then the facts.
Flow {
    id: line
    property string ratingText: ""
    property var facts: []
    spacing: 14

    Row {
        visible: line.ratingText !== ""
        spacing: 4
        LineIcon {
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "star"
            color: "#FFC107"
        }
        ThemeText {
            objectName: "ratingText"
            text: line.ratingText
            color: App.theme.mutedText
        }
    }
    Repeater {
        model: line.facts
        delegate: ThemeText {
            required property var modelData
            text: modelData
            color: App.theme.mutedText
        }
    }
}
