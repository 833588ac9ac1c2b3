#pragma once
// The series holder: the series catalogue of the active Xtream playlists for the browsing screens
// (catalogue_holder.h has the rules). QML reads the state's fields and runs load and Retry.

#include "browse/catalogue_holder.h"
#include "catalogue/catalogue_list_model.h"

#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

namespace telvora {

class SeriesHolder : public CatalogueHolder<Series> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root state")
    // "idle", "loading", "ready", "failed" or "unsupported".
    Q_PROPERTY(QString status READ statusForQml NOTIFY changed)
    Q_PROPERTY(telvora::CatalogueListModel *items READ itemsModel NOTIFY changed)
    Q_PROPERTY(QStringList categoryOrder READ categoryOrderForQml NOTIFY changed)
    Q_PROPERTY(QStringList favouriteIds READ favouriteIdsForQml NOTIFY changed)
    Q_PROPERTY(QStringList recentIds READ recentIdsForQml NOTIFY changed)
    Q_PROPERTY(QStringList controlledCategories READ controlledCategoriesForQml NOTIFY changed)

public:
    using CatalogueHolder::CatalogueHolder;

    // load and download (Retry); the tasks never fail.
    Q_INVOKABLE QCoro::QmlTask loadCatalogue() { return load(); }
    Q_INVOKABLE QCoro::QmlTask retry() { return download(); }
    Q_INVOKABLE void addScreenUser() { addListUser(); }
    Q_INVOKABLE void removeScreenUser() { removeListUser(); }

    // Opened (details, preview or list): usage, then the recents.
    void recordSeriesOpened(const Series &item) { recordOpened(item); }
    bool toggleFavoriteSeries(const Series &item) { return toggleFavorite(item); }
};

} // namespace telvora
