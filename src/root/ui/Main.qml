import QtQuick
import QtQuick.Window
import Telvora.Shell

// The main window: hidden until the entry shows it, once the root is ready. The frame is the
// density scaler around the navigator, with the notice area on top.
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

        NavigatorView {
            anchors.fill: parent
            navigator: App.navigator
        }
        NoticeBar {
            center: App.notices
        }
    }
}
