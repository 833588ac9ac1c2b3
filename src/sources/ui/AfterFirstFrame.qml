import QtQuick

// Tells once, after the first frame of its window has been drawn.
Item {
    id: watch
    signal drawn()
    property bool done: false

    Connections {
        target: watch.Window.window
        enabled: !watch.done
        function onFrameSwapped() {
            watch.done = true;
            watch.drawn();
        }
    }
}
