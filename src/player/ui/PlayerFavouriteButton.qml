import QtQuick
import Telvora.Shell
import Telvora.Player

// The live channel's favourite star: amber while the channel is a favourite. It follows only
// the one flag the page gives, so other changes of the favourites do not touch the bar.
PlayerControlButton {
    id: favourite
    property bool isFavourite: false

    icon: isFavourite ? "star" : "star-outline"
    iconColor: isFavourite ? "#FFC107" : "white"
    tooltip: isFavourite ? App.tx("Remove from favorites", "Retirer des favoris")
                         : App.tx("Add to favorites", "Ajouter aux favoris")
}
