#pragma once
// The series' list and category pages; catalogue_list_page_state.h has their rules.

#include "browse/catalogue_list_page_state.h"
#include "browse/series_holder.h"

#include <QtQml/qqmlregistration.h>

namespace telvora {

class SeriesListPageState : public CatalogueListPageOf<Series> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::SeriesHolder *series READ series WRITE setSeries NOTIFY inputsChanged)
public:
    explicit SeriesListPageState(QObject *parent = nullptr) : CatalogueListPageOf(parent) {}
    SeriesHolder *series() const { return holder(); }
    void setSeries(SeriesHolder *series) { setHolder(series); }
};

} // namespace telvora
