import QtQuick
import Telvora.Shell
import Telvora.Browse

// "/films" (home tab 2): the films of the active playlists by category.
CatalogueHomeScreen {
    id: screen
    objectName: "filmsScreen"
    kind: "movies"
    previewFile: "FilmPreviewPane.qml"
    screenState: FilmsScreenState {
        films: screen.catalogue.films
    }
}
