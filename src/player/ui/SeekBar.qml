import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Player

// Position, slider and duration of a film or an episode. The slider follows the position except
// while it is dragged; releasing it seeks. The bar is the "seek bar" focus node while the
// duration is known; its own slider never takes focus.
Item {
    id: seek
    required property PlayerControls controls
    readonly property PlayerController controller: controls.controller
    readonly property real durationMs: controller ? Math.floor(controller.durationSeconds * 1000) : 0
    readonly property real playValue: durationMs > 0
        ? Math.max(0, Math.min(1, controller.positionTicker / 1000 / durationMs)) : 0
    readonly property real shownValue: slider.pressed ? slider.value : playValue
    readonly property bool keyFocused: activeFocus && FocusHighlight.traditional

    objectName: "seekBar"
    activeFocusOnTab: durationMs > 0
    implicitHeight: 32
    Keys.onPressed: function (event) {
        if (seek.controls.handleSeekBarKey(event.key))
            event.accepted = true;
    }

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Text {
            objectName: "positionText"
            text: seek.controls.durationText(Math.round(seek.durationMs * seek.shownValue))
            color: seek.keyFocused ? App.theme.accent : "white"
            font.family: App.theme.monoFamily
            font.pixelSize: 13
            font.bold: seek.keyFocused
            textFormat: Text.PlainText
        }
        Slider {
            id: slider
            objectName: "seekSlider"
            Layout.fillWidth: true
            from: 0
            to: 1
            enabled: seek.durationMs > 0
            focusPolicy: Qt.NoFocus
            onPressedChanged: {
                if (!pressed && seek.durationMs > 0)
                    seek.controller.seekToSeconds(Math.round(value * seek.durationMs) / 1000);
            }
            Binding on value {
                value: seek.playValue
                when: !slider.pressed
                restoreMode: Binding.RestoreNone
            }
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: seek.keyFocused ? 6 : 3
                color: Qt.rgba(1, 1, 1, 0.3)
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    color: App.theme.accent
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 14
                height: 14
                radius: 7
                color: "white"
                visible: slider.enabled
            }
        }
        Text {
            objectName: "durationText"
            text: seek.controls.durationText(seek.durationMs)
            color: seek.keyFocused ? App.theme.accent : "white"
            font.family: App.theme.monoFamily
            font.pixelSize: 13
            font.bold: seek.keyFocused
            textFormat: Text.PlainText
        }
    }
}
