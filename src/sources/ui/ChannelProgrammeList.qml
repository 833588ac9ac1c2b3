import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources

// The programme panel under a channel's preview or player: loading, unavailable, or the
// programme on now and the next day's. Nothing (zero size) for a channel without a guide.
Item {
    id: list
    required property ProgrammeGuide guide
    required property channelItem channel
    readonly property alias controller: controller

    implicitWidth: controller.guided ? 320 : 0
    implicitHeight: !controller.guided ? 0
                  : controller.status === ChannelProgrammeController.Ready ? panel.implicitHeight
                  : message.implicitHeight + 16
    visible: controller.guided

    ChannelProgrammeController {
        id: controller
        guide: list.guide
        channel: list.channel
    }
    AfterFirstFrame {
        onDrawn: controller.start()
    }

    Row {
        id: message
        objectName: "programmeMessage"
        visible: controller.status !== ChannelProgrammeController.Ready
        y: 8
        width: list.width
        spacing: 10
        LoadingSpinner {
            visible: controller.status === ChannelProgrammeController.Loading
            width: 18
            height: 18
            strokeWidth: 2
        }
        ThemeText {
            objectName: "programmeMessageText"
            width: parent.width - (controller.status === ChannelProgrammeController.Loading ? 28 : 0)
            wrapMode: Text.Wrap
            color: App.theme.mutedText
            text: controller.status === ChannelProgrammeController.Loading
                  ? App.tx("Loading the guide…", "Chargement du programme…")
                  : App.tx("No programme available for this channel.", "Aucun programme disponible pour cette chaîne.")
        }
    }

    Flickable {
        anchors.fill: parent
        visible: controller.status === ChannelProgrammeController.Ready
        contentHeight: panel.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        NowNextPanel {
            id: panel
            objectName: "nowNextPanel"
            width: list.width
            current: controller.current
            upcoming: controller.upcoming
        }
    }
}
