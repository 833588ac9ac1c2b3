import QtQuick
import Telvora.Shell
import Telvora.Browse

// The series posters: a long press does nothing.
CatalogueGrid {
    longPressEnabled: false
}
