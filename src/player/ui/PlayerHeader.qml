import QtQuick
import Telvora.Shell
import Telvora.Player

// Back, then the live badge with the channel and its category, or the film's or episode's title,
// over a dark gradient.
Item {
    id: header
    required property PlayerControls controls
    property string channelName
    property string channelCategory
    property string vodTitle
    property bool hasBack: true
    // The page's channel title (its name as the lists show it); else the plain name.
    property Component titleDelegate: null
    signal back()

    implicitHeight: Math.max(64, info.implicitHeight + 24)

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.75) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 12
        PlayerControlButton {
            id: backButton
            objectName: "backButton"
            visible: header.hasBack
            icon: "back"
            tooltip: App.tx("Back", "Retour")
            onClicked: header.back()
        }
        Row {
            id: info
            spacing: 10
            width: parent.width - (backButton.visible ? backButton.width + parent.spacing : 0)
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                visible: !header.controls.isVod
                anchors.verticalCenter: parent.verticalCenter
                width: liveText.implicitWidth + 12
                height: liveText.implicitHeight + 6
                radius: 4
                color: App.theme.accent
                Text {
                    id: liveText
                    objectName: "liveBadge"
                    anchors.centerIn: parent
                    text: App.tx("LIVE", "DIRECT")
                    color: App.theme.onAccent
                    font: App.theme.font(12, 800)
                    textFormat: Text.PlainText
                }
            }
            Column {
                width: parent.width - (header.controls.isVod ? 0 : liveText.implicitWidth + 22)
                anchors.verticalCenter: parent.verticalCenter
                Loader {
                    objectName: "headerChannelTitle"
                    active: !header.controls.isVod && header.titleDelegate !== null
                    visible: active
                    width: parent.width
                    sourceComponent: header.titleDelegate
                }
                Text {
                    objectName: "headerTitle"
                    visible: header.controls.isVod || header.titleDelegate === null
                    width: parent.width
                    text: header.controls.isVod ? header.vodTitle : header.channelName
                    color: "white"
                    font: App.theme.font(17, 800)
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "headerCategory"
                    visible: !header.controls.isVod && header.channelCategory !== ""
                    width: parent.width
                    text: header.channelCategory
                    color: "#BDBDBD"
                    font.family: App.theme.fontFamily
                    font.pixelSize: 13
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
