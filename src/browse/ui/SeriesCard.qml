import QtQuick
import Telvora.Shell

// One series of the search results: its name, cover and rating; never drawn as previewed or
// as a favourite. `select` is the tap.
PosterCard {
    objectName: "seriesCard"
    favourite: false
    selected: false
}
