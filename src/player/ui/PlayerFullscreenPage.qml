import QtQuick
import Telvora.Shell
import Telvora.Player

// The native bridge's full screen: a black page over the root navigator with the bridge
// player's picture at its current fit and the same overlay as the player element it came from,
// whose inputs and callbacks it shares.
Rectangle {
    id: page
    objectName: "playerFullscreenPage"
    required property Route route
    required property Navigator navigator
    required property PlayerControls controls
    required property PlayerView playerView

    color: "black"
    focus: true

    PlayerSurface {
        id: surface
        objectName: "fullscreenPlayer"
        anchors.fill: parent
        focus: true
        controls: page.controls
        routeCurrent: page.navigator !== null && page.navigator.top === page.route
        hasBack: page.playerView !== null && page.playerView.hasBack
        channelName: page.playerView !== null ? page.playerView.channelName : ""
        channelCategory: page.playerView !== null ? page.playerView.channelCategory : ""
        vodTitle: page.playerView !== null ? page.playerView.vodTitle : ""
        isFavourite: page.playerView !== null && page.playerView.isFavourite
        channelModel: page.playerView !== null ? page.playerView.channelModel : null
        channelRowDelegate: page.playerView !== null ? page.playerView.channelRowDelegate : null
        nowNextDelegate: page.playerView !== null ? page.playerView.nowNextDelegate : null
        titleDelegate: page.playerView !== null ? page.playerView.titleDelegate : null
        onBack: if (page.playerView) page.playerView.back()
        onFavouriteToggled: if (page.playerView) page.playerView.favouriteToggled()
    }
    Component.onCompleted: surface.forceActiveFocus(Qt.OtherFocusReason)
}
