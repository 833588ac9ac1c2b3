import QtQuick
import QtQuick.Layouts
import Telvora.Shell

// The bar under the entry forms: a 1-px line on top, a question and its link.
Rectangle {
    id: bar
    property alias question: question.text
    property alias link: linkText.text
    signal activated()

    color: App.theme.background
    implicitHeight: row.implicitHeight + 40

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: App.theme.outline }
    Row {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 480, bar.width - 48)
        Text {
            id: question
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            font.pixelSize: 14
            color: App.theme.mutedText
        }
        Text {
            id: linkText
            objectName: "bottomLink"
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            font.pixelSize: 14
            font.weight: 800
            font.underline: activeFocus
            color: App.theme.accent
            activeFocusOnTab: true
            Keys.onReturnPressed: bar.activated()
            Keys.onEnterPressed: bar.activated()
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.activated()
            }
        }
    }
}
