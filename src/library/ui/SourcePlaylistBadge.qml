import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Library

// The name of the playlist a channel comes from, while two or more playlists are active;
// zero size otherwise, and without a holder.
Item {
    id: badge
    required property channelItem channel
    property ChannelsHolder holder: null
    // The theme's secondary text colour when not given.
    property color color: App.theme.mutedText

    readonly property string text: watch.text
    // Its width with the whole name (up to the box's 110 pixels), and the most it may take.
    readonly property real naturalWidth: text === "" ? 0 : 8 + Math.min(110, name.implicitWidth + 10)
    property real maximumWidth: naturalWidth
    // Too little room for a readable piece of the name: no badge.
    readonly property bool shown: text !== "" && maximumWidth >= 8 + 28
    implicitWidth: shown ? 8 + box.width : 0
    implicitHeight: shown ? box.height : 0
    visible: shown

    SourceBadgeText {
        id: watch
        holder: badge.holder
        sourceId: badge.channel.source
    }
    Rectangle {
        id: box
        objectName: "sourceBadge"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(110, name.implicitWidth + 10, badge.maximumWidth - 8)
        height: name.height + 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(badge.color.r, badge.color.g, badge.color.b, 0.5)
        Text {
            id: name
            objectName: "sourceBadgeText"
            x: 5
            y: 1
            width: box.width - 10
            // One line 1.3 times the text's size, the text in its middle.
            height: Math.ceil(fontInfo.pixelSize * 1.3)
            verticalAlignment: Text.AlignVCenter
            text: badge.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: App.theme.font(10, 700)
            color: badge.color
        }
    }
}
