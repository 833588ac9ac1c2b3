import QtQuick
import Telvora.Shell

// Escape closes the page while it is shown and on top, whatever has the focus: a plain item,
// unlike ScreenBody's focus scope, which would keep the arrows from the home frame around.
KeyHandlerRegistration {
    id: handler
    required property Item pageItem
    required property Navigator navigator
    required property Route route

    onKeyEvent: (event) => {
        if (event.key !== Qt.Key_Escape || !event.isDown || !handler.pageItem.visible)
            return;
        if (!handler.navigator || handler.navigator.top !== handler.route)
            return;
        event.accepted = true;
        handler.navigator.maybePop();
    }
}
