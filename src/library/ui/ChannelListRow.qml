import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources
import Telvora.Library

// A channel of a list: a 40 × 40 logo box (its initial while there is no logo), the name with
// the source badge and the programme on now; the selected row is raised and marked at its end.
TvFocusable {
    id: row
    // The arrows go on from the row clicked.
    focusOnClick: true
    required property channelItem channel
    required property int index
    property ChannelsHolder holder: null
    property ProgrammeGuide guide: holder ? holder.programmeGuide : null
    // The channel list pages show the category while no programme is known; the live panes'
    // rows show nothing there.
    property bool categoryFallback: false

    implicitWidth: 360
    implicitHeight: Math.max(40, texts.implicitHeight) + 20

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        visible: row.selected
        color: App.theme.raisedSurface
    }
    Item {
        id: logoBox
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        LogoImage {
            anchors.fill: parent
            url: row.channel.logo
            decodeWidth: 96
            fit: LogoImage.Contain
            placeholder: Rectangle {
                color: App.theme.raisedSurface
                Text {
                    objectName: "rowInitial"
                    anchors.centerIn: parent
                    text: LogoLabels.initial(row.channel.displayName)
                    textFormat: Text.PlainText
                    font: App.theme.font(14, 800)
                    color: App.theme.onSurface
                }
            }
        }
    }
    Column {
        id: texts
        x: logoBox.x + logoBox.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - 20 - (row.selected ? 6 + 12 : 0)
        spacing: 2
        ChannelTitleLabel {
            width: parent.width
            channel: row.channel
            holder: row.holder
            pixelSize: 14
            weight: 600
        }
        NowPlayingCaption {
            objectName: "rowCaption"
            width: parent.width
            guide: row.guide
            channel: row.channel
            priority: row.index
            fontSize: 12
            fallback: row.categoryFallback && row.channel.category !== "" ? categoryText : null
        }
    }
    Component {
        id: categoryText
        Text {
            objectName: "rowCategory"
            text: row.channel.category
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: App.theme.font(12, 400)
            color: App.theme.mutedText
        }
    }
    Rectangle {
        objectName: "selectedMark"
        visible: row.selected
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        color: App.theme.accent
    }
}
