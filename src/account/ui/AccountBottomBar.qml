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
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font.family: App.theme.fontFamily
            font.pixelSize: 14
            color: App.theme.mutedText
        }
        TvFocusable {
            id: link
            objectName: "bottomLink"
            // Room around the words for the focus highlight.
            implicitWidth: linkText.implicitWidth + 12
            implicitHeight: linkText.implicitHeight + 8
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Link
            Accessible.name: linkText.text
            onSelect: bar.activated()
            Text {
                id: linkText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                font: App.theme.font(14, 800)
                color: App.theme.accent
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
