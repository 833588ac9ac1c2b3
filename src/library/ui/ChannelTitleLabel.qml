import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Library

// A channel's display name on one line, taking only the room it needs, then the badge of its
// source playlist.
Item {
    id: label
    required property channelItem channel
    property ChannelsHolder holder: null
    property int pixelSize: 12
    property int weight: 600
    property color textColor: App.theme.onSurface
    // The badge's colour; the theme's secondary text colour when not given.
    property color badgeColor: App.theme.mutedText

    implicitWidth: nameText.implicitWidth + badge.naturalWidth
    implicitHeight: Math.max(nameText.implicitHeight, badge.implicitHeight)
    // The name keeps at least 60 % of a narrow label (a tile's); the badge is cut first.
    readonly property real nameWidth: Math.min(nameText.implicitWidth,
                                               Math.max(label.width * 0.6, label.width - badge.naturalWidth))

    Text {
        id: nameText
        objectName: "channelName"
        width: label.nameWidth
        anchors.verticalCenter: parent.verticalCenter
        text: label.channel.displayName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: App.theme.font(label.pixelSize, label.weight)
        color: label.textColor
    }
    SourcePlaylistBadge {
        id: badge
        x: nameText.width
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
        maximumWidth: label.width - label.nameWidth
        channel: label.channel
        holder: label.holder
        color: label.badgeColor
    }
}
