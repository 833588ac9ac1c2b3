import QtQuick
import Telvora.Browse

// The films of a filter (all, favourites, recents or a category) on a page of their own.
CatalogueListBody {
    id: page
    objectName: "filmListPage"
    films: true
    pageState: FilmListPageState {
        films: page.catalogue.films
        category: page.route.arguments.category ?? ""
        favorites: page.route.arguments.favorites === true
        recents: page.route.arguments.recents === true
    }
}
