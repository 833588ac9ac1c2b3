import QtQuick
import Telvora.Shell
import Telvora.Home

// A row of the settings list: its title, an optional trailing text or icon, a line under it.
TvFocusable {
    id: row
    property string title
    property color titleColor: App.theme.onSurface
    property string trailingText
    property color trailingColor: App.theme.accent
    // A LineIcon name, "" for none.
    property string trailingIcon
    signal triggered()

    width: parent ? parent.width : 0
    implicitHeight: Math.max(titleText.implicitHeight, 20) + 28
    onSelect: row.triggered()

    Text {
        id: titleText
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: row.title
        font: App.theme.font(15, 600)
        color: row.titleColor
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            visible: row.trailingText !== ""
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: row.trailingText
            font: App.theme.font(13, 800)
            color: row.trailingColor
        }
        LineIcon {
            visible: row.trailingIcon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: row.trailingIcon
            lineWidth: 1.8
            color: App.theme.mutedText
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: App.theme.outline
    }
}
