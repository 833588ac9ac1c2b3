import QtQuick
import QtQuick.Window

// The main window. Hidden until the entry shows it, once the root is ready.
Window {
    id: mainWindow
    title: "Telvora"
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: false
    color: "#101418"

    Item {
        id: frame
        objectName: "appFrame"
        anchors.fill: parent
    }
}
