import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources

// The now-and-next block of the player's overlay: the title and times of the programme on
// now, its progress, and the next programme. Nothing without a programme on now.
Column {
    id: line
    required property ProgrammeGuide guide
    required property channelItem channel
    readonly property alias controller: controller
    readonly property bool hasCurrent: controller.current.title !== undefined
    // Over the player's dark bar the line is drawn light.
    property color textColor: App.theme.onSurface
    property color mutedColor: App.theme.mutedText

    visible: hasCurrent
    spacing: 4

    NowNextController {
        id: controller
        guide: line.guide
        channel: line.channel
    }

    Item {
        width: line.width
        height: Math.max(currentTitle.implicitHeight, currentTimes.implicitHeight)
        Text {
            id: currentTitle
            objectName: "nowTitle"
            width: parent.width - currentTimes.implicitWidth - 12
            text: line.hasCurrent ? controller.current.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: App.theme.font(13, 700)
            color: line.textColor
        }
        Text {
            id: currentTimes
            objectName: "nowTimes"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: line.hasCurrent ? controller.current.times : ""
            textFormat: Text.PlainText
            font.family: App.theme.monoFamily
            font.pixelSize: 11
            color: line.mutedColor
        }
    }
    ProgrammeProgress {
        objectName: "nowProgress"
        width: line.width
        height: 2
        value: line.hasCurrent ? controller.current.progress : 0
    }
    Text {
        objectName: "nextLine"
        visible: controller.next.title !== undefined
        width: line.width
        text: visible ? controller.next.start + "  " + App.tx("Next · ", "Ensuite · ") + controller.next.title : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: App.theme.font(11, 400)
        color: line.mutedColor
    }
}
