import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Player

// The bottom bar: the seek bar (films and episodes) or the page's now-and-next line (live),
// then the buttons whose condition holds, left to right.
Item {
    id: bar
    required property PlayerControls controls
    readonly property PlayerController controller: controls.controller
    readonly property bool vod: controls.isVod
    readonly property bool episode: vod && controls.isEpisode
    readonly property bool playing: controller ? controller.playing : false
    readonly property real volume: controller ? controller.volume : 100
    property bool hasPreviousEpisode: false
    property bool hasNextEpisode: false
    property bool isFavourite: false
    property Component nowNextDelegate: null
    readonly property alias playButton: playButton
    signal previousEpisode()
    signal nextEpisode()
    signal favouriteToggled()

    implicitHeight: column.implicitHeight + 24

    // The scrim: it fades in above the bar and is dark behind every line of it, so the white
    // controls read over a bright picture.
    Rectangle {
        id: scrim
        objectName: "controlBarScrim"
        readonly property real fade: 56
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height + fade
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.45 * scrim.fade / scrim.height; color: Qt.rgba(0, 0, 0, 0.35) }
            GradientStop { position: scrim.fade / scrim.height; color: Qt.rgba(0, 0, 0, 0.62) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
        }
    }
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 4

        SeekBar {
            visible: bar.vod
            width: parent.width
            height: visible ? implicitHeight : 0
            controls: bar.controls
        }
        Loader {
            objectName: "nowNextLine"
            active: !bar.vod && bar.nowNextDelegate !== null
            visible: active
            width: parent.width
            sourceComponent: bar.nowNextDelegate
        }
        RowLayout {
            width: parent.width
            spacing: 4

            PlayerControlButton {
                objectName: "previousEpisodeButton"
                visible: bar.episode
                enabled: bar.hasPreviousEpisode
                icon: "skip-previous"
                tooltip: App.tx("Previous episode", "Épisode précédent")
                onClicked: bar.previousEpisode()
            }
            PlayerControlButton {
                objectName: "back10Button"
                visible: bar.vod
                icon: "replay-10"
                tooltip: App.tx("Back 10 seconds", "Reculer de 10 secondes")
                onClicked: bar.controller.seekBy(-10)
            }
            PlayerControlButton {
                objectName: "previousChannelButton"
                visible: !bar.vod
                enabled: bar.controls.canSwitchChannel
                icon: "skip-previous"
                tooltip: App.tx("Previous channel", "Chaîne précédente")
                onClicked: bar.controls.zapBy(-1)
            }
            PlayerControlButton {
                id: playButton
                objectName: "playButton"
                iconSize: 32
                icon: bar.playing ? "pause" : "play"
                tooltip: bar.playing ? "Pause" : App.tx("Play", "Lecture")
                onClicked: bar.controller.togglePlayPause()
            }
            PlayerControlButton {
                objectName: "forward10Button"
                visible: bar.vod
                icon: "forward-10"
                tooltip: App.tx("Forward 10 seconds", "Avancer de 10 secondes")
                onClicked: bar.controller.seekBy(10)
            }
            PlayerControlButton {
                objectName: "nextChannelButton"
                visible: !bar.vod
                enabled: bar.controls.canSwitchChannel
                icon: "skip-next"
                tooltip: App.tx("Next channel", "Chaîne suivante")
                onClicked: bar.controls.zapBy(1)
            }
            PlayerControlButton {
                objectName: "nextEpisodeButton"
                visible: bar.episode
                enabled: bar.hasNextEpisode
                icon: "skip-next"
                tooltip: App.tx("Next episode", "Épisode suivant")
                onClicked: bar.nextEpisode()
            }
            PlayerControlButton {
                objectName: "muteButton"
                visible: !bar.controls.tvDevice
                icon: bar.volume > 0 ? "volume-up" : "volume-off"
                tooltip: bar.volume > 0 ? App.tx("Mute", "Couper le son") : App.tx("Turn sound on", "Activer le son")
                onClicked: bar.controller.toggleMute()
            }
            Slider {
                id: volumeSlider
                objectName: "volumeSlider"
                visible: bar.controls.wide && !bar.controls.tvDevice
                Layout.preferredWidth: 96
                from: 0
                to: 100
                focusPolicy: Qt.NoFocus
                onMoved: bar.controller.setVolume(value)
                // Follows the player's volume again once the pointer lets go.
                Binding on value {
                    value: Math.max(0, Math.min(100, bar.volume))
                    when: !volumeSlider.pressed
                    restoreMode: Binding.RestoreNone
                }
            }
            Item {
                Layout.fillWidth: true
            }
            PlayerControlButton {
                objectName: "skipIntroButton"
                visible: bar.controls.skipIntroShown
                icon: "fast-forward"
                tooltip: App.tx("Skip intro (+85 s)", "Passer l'intro (+85 s)")
                onClicked: bar.controller.seekBy(85)
            }
            PlayerControlButton {
                objectName: "tracksButton"
                icon: "tune"
                tooltip: App.tx("Audio, subtitles and more", "Audio, sous-titres et plus")
                onClicked: bar.controls.openTracksSheet()
            }
            PlayerFavouriteButton {
                objectName: "favouriteButton"
                visible: !bar.vod
                isFavourite: bar.isFavourite
                onClicked: bar.favouriteToggled()
            }
            PlayerControlButton {
                objectName: "reloadButton"
                visible: bar.controls.wide
                icon: "refresh"
                tooltip: App.tx("Reload stream", "Recharger le flux")
                onClicked: bar.controller.restart()
            }
            PlayerControlButton {
                objectName: "displayButton"
                readonly property int fit: bar.controller ? bar.controller.fitIndex : 0
                icon: fit === 1 ? "crop-free" : fit === 2 ? "aspect-ratio" : "fit-screen"
                tooltip: App.tx("Display: ", "Affichage\u00a0: ") + bar.controls.fitLabel
                onClicked: bar.controller.cycleFit()
            }
            PlayerControlButton {
                objectName: "fullscreenButton"
                visible: !bar.vod
                icon: bar.controls.fullscreen ? "fullscreen-exit" : "fullscreen"
                tooltip: bar.controls.fullscreen ? App.tx("Exit fullscreen", "Quitter le plein écran")
                                                 : App.tx("Fullscreen", "Plein écran")
                onClicked: bar.controls.toggleFullscreen()
            }
        }
    }
}
