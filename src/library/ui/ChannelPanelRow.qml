import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources
import Telvora.Library

// A row of the player's full-screen channel panel, over the dark panel: the channel's small
// logo (its initial while there is none), its name as the lists show it (the playing one bold
// in the accent colour) over the programme on now, and a mark at the end of the playing row.
// The panel gives rowIndex, rowData (the model's row) and current.
Item {
    id: row
    property int rowIndex: -1
    property var rowData: null
    property bool current: false
    property ChannelsHolder holder: null
    readonly property channelItem channel: rowData && rowData.channel !== undefined ? rowData.channel : noChannel
    property channelItem noChannel

    Rectangle {
        id: logoBox
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.12)
        LogoImage {
            anchors.fill: parent
            anchors.margins: 4
            url: row.channel.logo
            decodeWidth: 64
            fit: LogoImage.Contain
            placeholder: Item {
                Text {
                    objectName: "panelPlaceholder"
                    anchors.centerIn: parent
                    text: LogoLabels.initial(row.channel.displayName)
                    textFormat: Text.PlainText
                    font: App.theme.font(18, 800)
                    color: "white"
                }
            }
        }
    }
    Column {
        anchors.left: logoBox.right
        anchors.leftMargin: 12
        anchors.right: mark.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        ChannelTitleLabel {
            objectName: "panelRowName"
            width: parent.width
            channel: row.channel
            holder: row.holder
            pixelSize: 12
            weight: row.current ? 700 : 500
            textColor: row.current ? App.theme.accent : "white"
            badgeColor: "#BDBDBD"
        }
        NowPlayingCaption {
            objectName: "panelRowCaption"
            width: parent.width
            guide: row.holder ? row.holder.programmeGuide : null
            channel: row.channel
            priority: row.rowIndex
            fontSize: 11
            textColor: "#BDBDBD"
            barColor: App.theme.accent
            barBackgroundColor: Qt.rgba(1, 1, 1, 0.2)
        }
    }
    Rectangle {
        id: mark
        objectName: "panelCurrentMark"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: App.theme.accent
        visible: row.current
    }
}
