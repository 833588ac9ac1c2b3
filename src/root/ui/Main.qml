import QtQuick
import QtQuick.Window
import Telvora.Shell
import Telvora.Player

// The main window: hidden until the entry shows it, once the root is ready. The frame is the
// density scaler, the traversal group, the text fields' remote keys, the focus keeper and the
// tap-outside rule around the navigator (from the outside in), with the notice area on top.
Window {
    id: mainWindow
    title: "Telvora"
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: false
    color: App.theme ? App.theme.background : "#101418"

    DensityScaler {
        id: frame
        objectName: "appFrame"
        anchors.fill: parent

        TvTraversalPolicy {
            anchors.fill: parent

            TextFieldRemoteKeys {
                anchors.fill: parent

                FocusKeeper {
                    anchors.fill: parent

                    TapOutsideUnfocus {
                        anchors.fill: parent

                        NavigatorView {
                            id: navigatorView
                            anchors.fill: parent
                            navigator: App.navigator
                        }
                        // A player's picture in full screen, above every page.
                        FullscreenHost {
                            id: fullscreenHost
                            objectName: "fullscreenHost"
                            anchors.fill: parent
                        }
                    }
                }
            }
        }
        NoticeBar {
            center: App.notices
            clearOf: fullscreenHost.content
            page: navigatorView.topPage
        }
    }
}
