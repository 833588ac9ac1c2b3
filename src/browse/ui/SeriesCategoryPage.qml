import QtQuick
import Telvora.Browse

// One series category inside the home frame of a tab (a controlled one included).
CatalogueListBody {
    id: page
    objectName: "seriesCategoryPage"
    films: false
    pageState: SeriesListPageState {
        series: page.catalogue.series
        category: page.route.arguments.category ?? ""
        tab: page.route.arguments.tab ?? 3
    }
}
