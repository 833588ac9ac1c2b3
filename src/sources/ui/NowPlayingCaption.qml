import QtQuick
import Telvora.Shell
import Telvora.Catalogue
import Telvora.Sources

// One line under a channel tile or row: the programme on now and a 2-unit progress bar, else
// the creator's fallback (or nothing).
Item {
    id: caption
    required property ProgrammeGuide guide
    required property channelItem channel
    // Smaller is served first: tiles pass their index in the list.
    property int priority: 0
    // In logical pixels.
    property int fontSize: 12
    property color textColor: App.theme.onSurface
    property color barColor: App.theme.accent
    property color barBackgroundColor: App.theme.outline
    // Shown while no programme is on; none for nothing.
    property Component fallback: null
    readonly property alias controller: controller

    implicitWidth: controller.showing ? titleText.implicitWidth : fallbackLoader.implicitWidth
    implicitHeight: controller.showing ? titleText.implicitHeight + 4 + 2 : fallbackLoader.implicitHeight

    NowPlayingController {
        id: controller
        guide: caption.guide
        channel: caption.channel
        priority: caption.priority
    }
    AfterFirstFrame {
        onDrawn: controller.start()
    }

    Text {
        id: titleText
        objectName: "captionTitle"
        visible: controller.showing
        width: caption.width
        text: controller.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: App.theme.font(caption.fontSize, 400)
        color: caption.textColor
    }
    ProgrammeProgress {
        objectName: "captionProgress"
        visible: controller.showing
        y: titleText.implicitHeight + 4
        width: caption.width
        height: 2
        value: controller.progress
        barColor: caption.barColor
        color: caption.barBackgroundColor
    }
    Loader {
        id: fallbackLoader
        objectName: "captionFallback"
        width: caption.width
        active: !controller.showing && caption.fallback !== null
        sourceComponent: caption.fallback
    }
}
