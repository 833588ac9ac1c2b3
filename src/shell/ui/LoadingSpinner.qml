import QtQuick
import Telvora.Shell

// The busy indicator: the product mark drawn, framed, filled and cleared on a 2.6-second cycle.
// On television devices it advances in 125 ms steps, only while shown; with reduced motion the
// filled mark stands still.
Item {
    id: spinner
    property real strokeWidth: 2
    property color color: "transparent"
    property color glyphColor: "transparent"
    readonly property bool hasColor: color.a > 0
    readonly property real side: Math.min(width > 0 ? width : 36, height > 0 ? height : 36)

    implicitWidth: 36
    implicitHeight: 36

    AnimatedLogoItem {
        id: mark
        objectName: "spinnerMark"
        width: spinner.side
        height: spinner.side
        anchors.centerIn: parent
        strokeWidth: spinner.strokeWidth
        strokeColor: spinner.hasColor ? spinner.color : App.theme.accent
        borderColor: spinner.hasColor ? Qt.rgba(spinner.color.r, spinner.color.g, spinner.color.b, 0.6)
                                      : App.theme.mutedText
        glyphColor: spinner.glyphColor.a > 0 ? spinner.glyphColor : App.theme.onAccent
        Accessible.role: Accessible.Animation
        Accessible.name: App.tx("Loading", "Chargement")

        NumberAnimation on progress {
            running: !App.isTvDevice && !App.reduceMotion && spinner.visible
            from: 0
            to: 1
            duration: 2600
            loops: Animation.Infinite
        }
    }

    // Reduced motion: the filled mark stands still; the cycle starts again from 0 when it ends.
    Binding {
        target: mark
        property: "progress"
        value: 0.8
        when: !App.isTvDevice && App.reduceMotion
        restoreMode: Binding.RestoreNone
    }

    Timer {
        interval: 125
        repeat: true
        running: App.isTvDevice && spinner.visible
        property double started: Date.now()
        onTriggered: mark.progress = ((Date.now() - started) % 2600) / 2600
    }
}
