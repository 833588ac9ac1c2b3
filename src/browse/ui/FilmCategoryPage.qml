import QtQuick
import Telvora.Browse

// One film category inside the home frame of a tab (a controlled one included).
CatalogueListBody {
    id: page
    objectName: "filmCategoryPage"
    films: true
    pageState: FilmListPageState {
        films: page.catalogue.films
        category: page.route.arguments.category ?? ""
        tab: page.route.arguments.tab ?? 2
    }
}
