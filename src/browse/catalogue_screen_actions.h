#pragma once
// What the browsing screens open outside themselves, and how a state holds the object that
// does it.

#include "browse/browse_filter.h"
#include "catalogue/kinds.h"
#include "catalogue/records.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace telvora {

class NavigatorCatalogueActions;

// What the browsing screens open outside themselves (kind live: the channel pages). The details pages and the player belong to other
// screens; the root wires them to the navigator.
class CatalogueScreenActions {
public:
    virtual ~CatalogueScreenActions() = default;
    // A list page (standard route) of a filter.
    virtual void openListPage(CatalogueKind kind, const BrowseFilter &filter) = 0;
    // A category page inside the home frame of the tab (plain route).
    virtual void openCategoryPage(CatalogueKind kind, const QString &category, int tab) = 0;
    virtual void openCategoryOrder(CatalogueKind kind) = 0;
    // The film's details page of the tab; plain route or the standard one.
    virtual void openFilmDetails(const Film &film, int tab, bool plainRoute) = 0;
    // The series' details page of the tab; completes when it closes.
    virtual QCoro::Task<void> openSeriesDetails(const Series &series, int tab, bool plainRoute) = 0;
    // Asks whether to resume when the film has a resume point, then plays it; completes when
    // the question and the player are done.
    virtual QCoro::Task<void> playFilmAskingResume(const Film &film) = 0;
    // The page of a kind's controlled categories (standard route).
    virtual void openControlledCategories(CatalogueKind kind) = 0;
};

// The actions a state is given: a QML object implementing them (NavigatorCatalogueActions), or
// a plain one of a test's. A QML object that goes first leaves none behind.
class CatalogueActionsRef {
public:
    void set(CatalogueScreenActions *actions)
    {
        m_plain = actions;
        m_object.clear();
    }
    void setObject(NavigatorCatalogueActions *object);
    NavigatorCatalogueActions *object() const;
    CatalogueScreenActions *get() const;
    CatalogueScreenActions *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    CatalogueScreenActions *m_plain = nullptr;
    QPointer<NavigatorCatalogueActions> m_object;
};

} // namespace telvora
