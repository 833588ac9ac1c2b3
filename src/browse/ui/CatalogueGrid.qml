import QtQuick
import Telvora.Shell

// The poster grid of films or series with the key of what it shows: a new key starts the grid
// again at the top, as a new grid would.
PosterGrid {
    id: grid
    property string gridKey

    onGridKeyChanged: {
        view.currentIndex = -1;
        view.positionViewAtBeginning();
    }
}
