import QtQuick
import Telvora.Shell
import Telvora.Library
import Telvora.Player
import Telvora.Sources
import Telvora.Browse

// The player of the live screens: a live channel (`shown`), the programme on now and next as
// the control bar's first line, the channel's name as the lists show it in the full-screen
// header, and the channel panel's rows with their logos and programmes.
PlayerView {
    id: live
    required property shownChannel shown
    property ChannelsHolder holder: null

    channelName: shown.name
    channelUrl: shown.url
    channelCategory: shown.category

    nowNextDelegate: Component {
        NowNextLine {
            guide: live.holder ? live.holder.programmeGuide : null
            channel: live.shown.item
            textColor: "white"
            mutedColor: "#BDBDBD"
        }
    }
    titleDelegate: Component {
        ChannelTitleLabel {
            objectName: "headerChannelName"
            channel: live.shown.item
            holder: live.holder
            pixelSize: 13
            weight: 700
            textColor: "white"
            badgeColor: "#BDBDBD"
        }
    }
    channelRowDelegate: Component {
        ChannelPanelRow {
            holder: live.holder
        }
    }
}
