import QtQuick
import Telvora.Shell

// The wide live browser's third area while nothing plays.
PanePrompt {
    property bool hasSelection
    objectName: "selectionPrompt"
    text: hasSelection ? App.tx("SELECT A CHANNEL", "CHOISISSEZ UNE CHAÎNE")
                       : App.tx("SELECT A CATEGORY", "CHOISISSEZ UNE CATÉGORIE")
}
