#pragma once
// The pages of the films, series and controlled content group, over the shell's navigator.
// Every page of the group receives one CatalogueNavigation, the holders and order sources they
// share; what a page opens goes through its NavigatorCatalogueActions.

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

} // namespace telvora
