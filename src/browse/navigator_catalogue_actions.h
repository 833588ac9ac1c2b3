#pragma once
// What a page of the films, series and controlled content group opens, as the actions its
// state is given.

#include "browse/catalogue_navigation.h"
#include "browse/catalogue_screen_actions.h"
#include "browse/navigator_vod_screen_context.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace telvora {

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
