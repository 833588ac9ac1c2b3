import QtQuick
import Telvora.Shell

// One film of the search results: its name, poster and rating; never drawn as previewed or as
// a favourite. `select` is the tap.
PosterCard {
    objectName: "filmCard"
    favourite: false
    selected: false
}
