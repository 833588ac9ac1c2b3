import QtQuick
import Telvora.Browse

// The series of a filter (all, favourites, recents or a category) on a page of their own.
CatalogueListBody {
    id: page
    objectName: "seriesListPage"
    films: false
    pageState: SeriesListPageState {
        series: page.catalogue.series
        category: page.route.arguments.category ?? ""
        favorites: page.route.arguments.favorites === true
        recents: page.route.arguments.recents === true
    }
}
