/*
 * Builds the routes of the films, series and controlled categories pages, and owns the category
 * order sources of both kinds. The three page functions choose a QML file and its arguments, and
 * browsePage adds the shared navigation object as a page property. Through that object a page
 * reaches the holders, which are held by guarded pointers and not owned.
 */
#include "browse/catalogue_navigation.h"

#include "shell/qml_modules.h"

namespace telvora {

namespace {

RouteSpec browsePage(const char *file, CatalogueNavigation &catalogue, QVariantMap arguments, RouteKind kind)
{
    RouteSpec spec;
    spec.screen = qmlModuleFile(QStringLiteral("Browse"), QString::fromLatin1(file));
    spec.pageProperties = catalogue.pageProperties();
    spec.arguments = std::move(arguments);
    spec.kind = kind;
    return spec;
}

bool isFilms(CatalogueKind kind)
{
    return kind == CatalogueKind::movies;
}

} // namespace

CatalogueNavigation::CatalogueNavigation(ChannelsHolder *channels, FilmsHolder *films, SeriesHolder *series,
                                         ParentalHolder *parental, QObject *parent)
    : QObject(parent),
      m_channels(channels),
      m_films(films),
      m_series(series),
      m_parental(parental),
      m_filmOrder(new FilmsCategoryOrder(this)),
      m_seriesOrder(new SeriesCategoryOrder(this))
{
    // The order sources are children of this object and go with it, while the holders belong to
    // others.
    m_filmOrder->setHolder(films);
    m_seriesOrder->setHolder(series);
}

CategoryOrderSource *CatalogueNavigation::orderSource(CatalogueKind kind) const
{
    switch (kind) {
    case CatalogueKind::movies: return m_filmOrder;
    case CatalogueKind::series: return m_seriesOrder;
    // Live has no source here and falls through to null, so callers must check the result.
    case CatalogueKind::live: break;
    }
    return nullptr;
}

QVariantMap CatalogueNavigation::pageProperties()
{
    // Stored as a plain QObject pointer under the name by which the pages receive it.
    return {{QStringLiteral("catalogue"), QVariant::fromValue<QObject *>(this)}};
}

RouteSpec catalogueListPage(CatalogueNavigation &catalogue, CatalogueKind kind, const BrowseFilter &filter)
{
    // The keys match the properties of the list page state. A missing category travels as an empty
    // text, which setCategory turns back into none.
    const QVariantMap arguments = {{QStringLiteral("category"), filter.category.value_or(QString())},
                                   {QStringLiteral("favorites"), filter.favorites},
                                   {QStringLiteral("recents"), filter.recents}};
    return browsePage(isFilms(kind) ? "FilmListPage.qml" : "SeriesListPage.qml", catalogue, arguments,
                      RouteKind::standard);
}

RouteSpec catalogueCategoryPage(CatalogueNavigation &catalogue, CatalogueKind kind, const QString &category)
{
    return browsePage(isFilms(kind) ? "FilmCategoryPage.qml" : "SeriesCategoryPage.qml", catalogue,
                      {{QStringLiteral("category"), category}}, RouteKind::plain);
}

RouteSpec controlledCategoriesPage(CatalogueNavigation &catalogue, CatalogueKind kind)
{
    // One page serves both kinds, so the kind goes along as its text key.
    return browsePage("ControlledCategoriesPage.qml", catalogue, {{QStringLiteral("kind"), catalogueKindKey(kind)}},
                      RouteKind::standard);
}

} // namespace telvora
