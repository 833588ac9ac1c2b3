/*
 * Binds the shared catalogue screen to series records and gives QML a typed series property that
 * reads and writes the base's holder directly, so the class keeps no state of its own.
 */
#pragma once
// The series screen ("/series", tab 3); catalogue_screen_state.h has its rules.

#include "browse/catalogue_screen_state.h"
#include "browse/series_holder.h"

#include <QtQml/qqmlregistration.h>

namespace telvora {

class SeriesScreenState : public CatalogueScreenOf<Series> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::SeriesHolder *series READ series WRITE setSeries NOTIFY inputsChanged)
public:
    explicit SeriesScreenState(QObject *parent = nullptr) : CatalogueScreenOf(parent) {}
    SeriesHolder *series() const { return holder(); }
    void setSeries(SeriesHolder *series) { setHolder(series); }
};

} // namespace telvora
