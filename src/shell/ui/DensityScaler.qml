import QtQuick
import QtQuick.Window
import Telvora.Shell

// The outermost element of the frame: on television devices the content is laid out in a box
// of the screen size divided by the density scale and drawn that much larger, from the top left.
Item {
    id: scaler

    default property alias content: box.data
    readonly property real densityScale: {
        const s = App.densityScaleFor(Screen.width, Screen.height, App.density ? App.density.density : "compact");
        return Math.abs(s - 1) < 0.01 ? 1 : s;
    }

    // What the screens' size classes read: the width they are laid out in.
    Binding {
        target: App
        property: "mediaWidth"
        value: box.width
    }

    Item {
        id: box
        width: scaler.width / scaler.densityScale
        height: scaler.height / scaler.densityScale
        transformOrigin: Item.TopLeft
        scale: scaler.densityScale
    }
}
