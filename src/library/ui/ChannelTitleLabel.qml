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
    property real pointSize: 12
    property int weight: 600
    property color textColor: App.theme.onSurface
    // The badge's colour; the theme's secondary text colour when not given.
    property color badgeColor: App.theme.mutedText

    implicitWidth: nameText.implicitWidth + badge.implicitWidth
    implicitHeight: Math.max(nameText.implicitHeight, badge.implicitHeight)

    Text {
        id: nameText
        objectName: "channelName"
        width: Math.min(implicitWidth, label.width - badge.implicitWidth)
        anchors.verticalCenter: parent.verticalCenter
        text: label.channel.displayName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: App.theme.fontFamily
        font.pointSize: label.pointSize
        font.weight: label.weight
        color: label.textColor
    }
    SourcePlaylistBadge {
        id: badge
        x: nameText.width
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
        channel: label.channel
        holder: label.holder
        color: label.badgeColor
    }
}
