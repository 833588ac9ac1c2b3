import QtQuick
import Telvora.Shell
import Telvora.Browse

// The film posters: a long press (OK held, pointer hold) toggles the favourite.
CatalogueGrid {
    longPressEnabled: true
}
