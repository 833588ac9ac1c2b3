import QtQuick
import Telvora.Shell
import Telvora.Browse

// "/series" (home tab 3): the series of the active playlists by category.
CatalogueHomeScreen {
    id: screen
    objectName: "seriesScreen"
    kind: "series"
    previewFile: "SeriesPreviewPane.qml"
    screenState: SeriesScreenState {
        series: screen.catalogue.series
    }
}
