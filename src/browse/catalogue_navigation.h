#pragma once
// What the films, series and controlled content screens open, over the shell's navigator: the
// list and category pages of this group, the channel pages of the live group, the details pages,
// the category order page and the film player (through the page's VOD context). Every page of
// the group receives one CatalogueNavigation, the holders and order sources they share.

#include "browse/catalogue_category_order.h"
#include "browse/catalogue_screen_actions.h"
#include "browse/films_holder.h"
#include "browse/series_holder.h"
#include "browse/navigator_vod_screen_context.h"
#include "browse/vod_screen_context.h"
#include "library/channels_holder.h"
#include "library/parental_holder.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class CatalogueNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route registration")
    Q_PROPERTY(telvora::ChannelsHolder *channels READ channels CONSTANT)
    Q_PROPERTY(telvora::FilmsHolder *films READ films CONSTANT)
    Q_PROPERTY(telvora::SeriesHolder *series READ series CONSTANT)
    Q_PROPERTY(telvora::ParentalHolder *parental READ parental CONSTANT)

public:
    CatalogueNavigation(ChannelsHolder *channels, FilmsHolder *films, SeriesHolder *series, ParentalHolder *parental,
                        QObject *parent = nullptr);

    ChannelsHolder *channels() const { return m_channels; }
    FilmsHolder *films() const { return m_films; }
    SeriesHolder *series() const { return m_series; }
    ParentalHolder *parental() const { return m_parental; }
    // The order screen's source of a kind (none for live, whose route has its own).
    CategoryOrderSource *orderSource(CatalogueKind kind) const;

    // The page property every page of the group receives.
    QVariantMap pageProperties();

private:
    QPointer<ChannelsHolder> m_channels;
    QPointer<FilmsHolder> m_films;
    QPointer<SeriesHolder> m_series;
    QPointer<ParentalHolder> m_parental;
    FilmsCategoryOrder *m_filmOrder;
    SeriesCategoryOrder *m_seriesOrder;
};

// The pages of the group, as the navigator pushes them.
RouteSpec catalogueListPage(CatalogueNavigation &catalogue, CatalogueKind kind, const BrowseFilter &filter);
RouteSpec catalogueCategoryPage(CatalogueNavigation &catalogue, CatalogueKind kind, const QString &category);
RouteSpec controlledCategoriesPage(CatalogueNavigation &catalogue, CatalogueKind kind);

// A page's actions over its navigator and route; the film player opens through a VOD context
// of the same page, so the resume question and the player page follow the page.
class NavigatorCatalogueActions : public QObject, public CatalogueScreenActions {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::CatalogueNavigation *catalogue READ catalogue WRITE setCatalogue NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    Q_PROPERTY(telvora::Route *route READ route WRITE setRoute NOTIFY inputsChanged)

public:
    explicit NavigatorCatalogueActions(QObject *parent = nullptr);

    CatalogueNavigation *catalogue() const { return m_catalogue; }
    void setCatalogue(CatalogueNavigation *catalogue);
    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *route() const { return m_route; }
    void setRoute(Route *route);

    void openListPage(CatalogueKind kind, const BrowseFilter &filter) override;
    void openCategoryPage(CatalogueKind kind, const QString &category, int tab) override;
    void openCategoryOrder(CatalogueKind kind) override;
    void openFilmDetails(const Film &film, int tab, bool plainRoute) override;
    QCoro::Task<void> openSeriesDetails(const Series &series, int tab, bool plainRoute) override;
    QCoro::Task<void> playFilmAskingResume(const Film &film) override;
    void openControlledCategories(CatalogueKind kind) override;

Q_SIGNALS:
    void inputsChanged();

private:
    QPointer<CatalogueNavigation> m_catalogue;
    QPointer<Navigator> m_navigator;
    QPointer<Route> m_route;
    NavigatorVodScreenContext *m_context;
};

} // namespace telvora
