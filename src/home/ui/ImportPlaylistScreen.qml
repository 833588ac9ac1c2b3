import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Telvora.Shell
import Telvora.Library
import Telvora.Home

// "/add-playlist": the two import forms under their tabs. Both forms stay built, so what was
// typed in one survives a switch to the other.
Rectangle {
    id: screen
    objectName: "importPlaylistScreen"
    required property Route route
    required property Navigator navigator
    required property PlaylistActions playlists
    property int tab: 0

    color: App.theme.background

    ImportPlaylistScreenState {
        id: importState
        actions: screen.playlists
        navigator: screen.navigator
        route: screen.route
    }

    KeyHandlerRegistration {
        onKeyEvent: (event) => {
            if (event.key !== Qt.Key_Escape || !event.isDown || screen.navigator.top !== screen.route)
                return;
            event.accepted = true;
            importState.close();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 8
            Layout.rightMargin: 20
            spacing: 8
            ToolButton {
                id: closeButton
                objectName: "importCloseButton"
                Keys.onPressed: (event) => App.pressOnOk(closeButton, event)
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                contentItem: Item {
                    LineIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        name: "close"
                        lineWidth: 1.8
                        color: App.theme.onSurface
                    }
                }
                background: Rectangle {
                    color: "transparent"
                    FocusBorder {
                        shown: parent.parent.visualFocus
                    }
                }
                onClicked: importState.close()
            }
            ThemeText {
                objectName: "importTitle"
                Layout.fillWidth: true
                role: App.theme.titleLarge
                text: App.tx("Import a playlist", "Importer une playlist")
                elide: Text.ElideRight
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Repeater {
                model: 2
                delegate: TvFocusable {
                    id: tabButton
                    required property int index
                    objectName: "importTab" + index
                    width: Math.min(240, (screen.width - 40) / 2)
                    height: 44
                    selected: screen.tab === index
                    onSelect: screen.tab = index
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: tabButton.index === 0 ? "Xtream Codes" : App.tx("M3U link", "Lien M3U")
                        font: App.theme.font(14, screen.tab === tabButton.index ? 700 : 400)
                        color: screen.tab === tabButton.index ? App.theme.accent : App.theme.mutedText
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: screen.tab === tabButton.index ? 2 : 1
                        color: screen.tab === tabButton.index ? App.theme.accent : App.theme.outline
                    }
                }
            }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: screen.tab
            XtreamPlaylistForm {
                objectName: "xtreamForm"
                screenState: importState
            }
            M3uPlaylistForm {
                objectName: "m3uForm"
                screenState: importState
            }
        }
    }
}
