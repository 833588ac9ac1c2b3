/*
 * Makes the shared catalogue screen available to QML for films. Qt's moc does not support
 * templates with Q_OBJECT, so this concrete class carries the macros and forwards `films` to the
 * base's holder.
 */
#pragma once
// The films screen ("/films", tab 2); catalogue_screen_state.h has its rules.

#include "browse/catalogue_screen_state.h"
#include "browse/films_holder.h"

#include <QtQml/qqmlregistration.h>

namespace telvora {

class FilmsScreenState : public CatalogueScreenOf<Film> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::FilmsHolder *films READ films WRITE setFilms NOTIFY inputsChanged)
public:
    explicit FilmsScreenState(QObject *parent = nullptr) : CatalogueScreenOf(parent) {}
    FilmsHolder *films() const { return holder(); }
    void setFilms(FilmsHolder *films) { setHolder(films); }
};

} // namespace telvora
